#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "log_file.h"

namespace
{
// The wide form of the path: the narrow CreateFileA stops at MAX_PATH characters, while
// the C library's own opening of a file (which this replaces) does not.
bool WidePath(const char *pPath, wchar_t (&wide)[1024])
{
	return MultiByteToWideChar(CP_ACP, 0, pPath, -1, wide, sizeof(wide) / sizeof(wide[0])) != 0;
}
} // namespace

FILE *OpenLogForAppend(const char *pPath, long long *pLength)
{
	wchar_t widePath[1024];
	if (!WidePath(pPath, widePath))
		return nullptr;
	// FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the path itself, so that it can
	// be refused below, instead of the file it leads to.
	HANDLE file = CreateFileW(widePath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return nullptr;
	BY_HANDLE_FILE_INFORMATION info;
	const DWORD notRegular = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
	if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
		(info.dwFileAttributes & notRegular) != 0)
	{
		CloseHandle(file);
		return nullptr;
	}
	const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT);
	if (fd < 0)
	{
		CloseHandle(file);
		return nullptr;
	}
	FILE *pFile = _fdopen(fd, "at");
	if (pFile == nullptr)
	{
		_close(fd); // closes the handle too
		return nullptr;
	}
	*pLength = static_cast<long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
	return pFile;
}

void CutLogBack(FILE *pFile, long long length)
{
	// Nothing more can be done when this fails too.
	(void)_chsize_s(_fileno(pFile), length);
}
