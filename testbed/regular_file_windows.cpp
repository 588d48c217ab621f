#include <cwchar>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <vector>

#include <windows.h>

#include "regular_file.h"

namespace testbed
{
namespace
{
// Names such as COM1, NUL or com1.cfg name a device in any folder, and opening one may wait
// for it; their full path shows it, in the device namespace (\\.\COM1), as does a pipe's.
bool NamesADevice(const std::wstring &path)
{
	const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
	if (length == 0)
		return false;
	// A vector, not a wstring: GCC 12 at -O3 warns falsely on freeing a short wstring here.
	std::vector<wchar_t> full(length, L'\0');
	if (GetFullPathNameW(path.c_str(), length, full.data(), nullptr) == 0)
		return false;
	return std::wcsncmp(full.data(), L"\\\\.\\", 4) == 0;
}
} // namespace

FileOpening OpenRegularFile(const std::string &path, std::FILE **ppFile)
{
	const std::wstring wide = std::filesystem::path(path).wstring();
	if (NamesADevice(wide))
		return FileOpening::NotRegular;
	const DWORD attributes = GetFileAttributesW(wide.c_str());
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return FileOpening::Unreadable;
	if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
		return FileOpening::Folder;
	HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
		nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return FileOpening::Unreadable;
	if (GetFileType(file) != FILE_TYPE_DISK)
	{
		CloseHandle(file);
		return FileOpening::NotRegular;
	}
	const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
	if (fd < 0)
	{
		CloseHandle(file);
		return FileOpening::Unreadable;
	}
	*ppFile = _fdopen(fd, "rb");
	if (*ppFile == nullptr)
	{
		_close(fd); // closes the handle too
		return FileOpening::Unreadable;
	}
	return FileOpening::Opened;
}
} // namespace testbed
