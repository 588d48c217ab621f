#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "log_file.h"

namespace
{
const int PATH_SIZE = 1024;

// pFolder\pName, narrow for joining further and wide for opening: the narrow CreateFileA
// stops at MAX_PATH characters, while the C library's own opening of a file (which this
// replaces) does not.
struct JoinedPath
{
	char narrow[PATH_SIZE];
	wchar_t wide[PATH_SIZE];
};

bool Join(JoinedPath &path, const char *pFolder, const char *pName)
{
	const int length = snprintf(path.narrow, sizeof(path.narrow), "%s\\%s", pFolder, pName);
	return length >= 0 && length < PATH_SIZE &&
		MultiByteToWideChar(CP_ACP, 0, path.narrow, -1, path.wide, PATH_SIZE) != 0;
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the folder itself (a junction or a
// symbolic link), so that it can be refused, instead of the folder it leads to. The handle
// reads the folder and does not share deleting: while it is open, the folder can be neither
// renamed nor replaced, so the file is opened in the very folder that was checked.
HANDLE OpenFolder(const wchar_t *pPath)
{
	HANDLE folder = CreateFileW(pPath, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
		FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (folder == INVALID_HANDLE_VALUE)
		return INVALID_HANDLE_VALUE;
	BY_HANDLE_FILE_INFORMATION info;
	if (!GetFileInformationByHandle(folder, &info) ||
		(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY)
	{
		CloseHandle(folder);
		return INVALID_HANDLE_VALUE;
	}
	return folder;
}

// As OpenFolder, FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the file itself.
// A second link would be another name of a game file (cfg\server.cfg, say), which the line
// would then be appended to.
HANDLE OpenRegularFile(const wchar_t *pPath, BY_HANDLE_FILE_INFORMATION &info)
{
	HANDLE file = CreateFileW(pPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return INVALID_HANDLE_VALUE;
	const DWORD notRegular = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
	if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
		(info.dwFileAttributes & notRegular) != 0 || info.nNumberOfLinks != 1)
	{
		CloseHandle(file);
		return INVALID_HANDLE_VALUE;
	}
	return file;
}
} // namespace

// Windows has no file-size limit that stops the process, so lineBytes is not needed.
FILE *OpenLogForAppend(
	const char *pAbovePath, const char *pFolderName, const char *pFileName, size_t, long long *pLength)
{
	JoinedPath folderPath;
	JoinedPath filePath;
	if (!Join(folderPath, pAbovePath, pFolderName) || !Join(filePath, folderPath.narrow, pFileName))
		return nullptr;
	HANDLE folder = OpenFolder(folderPath.wide);
	if (folder == INVALID_HANDLE_VALUE)
		return nullptr;
	BY_HANDLE_FILE_INFORMATION info;
	HANDLE file = OpenRegularFile(filePath.wide, info);
	CloseHandle(folder);
	if (file == INVALID_HANDLE_VALUE)
		return nullptr;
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
