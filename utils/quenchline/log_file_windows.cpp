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

// Why CreateFileW failed, from GetLastError.
LogLineResult OpenFailure(LogLineResult eMissing)
{
	switch (GetLastError())
	{
	case ERROR_FILE_NOT_FOUND:
	case ERROR_PATH_NOT_FOUND:
		return eMissing;
	case ERROR_ACCESS_DENIED:
	case ERROR_SHARING_VIOLATION:
	case ERROR_WRITE_PROTECT:
		return LOG_LINE_NO_PERMISSION;
	default:
		return LOG_LINE_CANNOT_OPEN;
	}
}

// FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the folder itself (a junction or a
// symbolic link), so that it can be refused, instead of the folder it leads to. The handle
// reads the folder and does not share deleting: while it is open, the folder can be neither
// renamed nor replaced, so the file is opened in the very folder that was checked.
LogLineResult OpenFolder(const wchar_t *pPath, HANDLE &folder)
{
	folder = CreateFileW(pPath, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
		FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (folder == INVALID_HANDLE_VALUE)
		return OpenFailure(LOG_LINE_NO_FOLDER);
	BY_HANDLE_FILE_INFORMATION info;
	LogLineResult eResult = LOG_LINE_WRITTEN;
	if (!GetFileInformationByHandle(folder, &info))
		eResult = LOG_LINE_CANNOT_OPEN;
	else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
		eResult = LOG_LINE_LINK;
	else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
		eResult = LOG_LINE_NO_FOLDER;
	if (eResult != LOG_LINE_WRITTEN)
	{
		CloseHandle(folder);
		folder = INVALID_HANDLE_VALUE;
	}
	return eResult;
}

// As OpenFolder, FILE_FLAG_OPEN_REPARSE_POINT opens a link planted at the file itself.
// A second link would be another name of a game file (cfg\server.cfg, say), which the line
// would then be appended to.
LogLineResult OpenRegularFile(const wchar_t *pPath, HANDLE &file, BY_HANDLE_FILE_INFORMATION &info)
{
	file = CreateFileW(pPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
		OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return OpenFailure(LOG_LINE_NO_FOLDER);
	LogLineResult eResult = LOG_LINE_WRITTEN;
	if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info))
		eResult = LOG_LINE_NOT_REGULAR;
	else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
		eResult = LOG_LINE_LINK;
	else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
		eResult = LOG_LINE_NOT_REGULAR;
	else if (info.nNumberOfLinks != 1)
		eResult = LOG_LINE_OTHER_NAME;
	if (eResult != LOG_LINE_WRITTEN)
	{
		CloseHandle(file);
		file = INVALID_HANDLE_VALUE;
	}
	return eResult;
}
} // namespace

// Windows has no file-size limit that stops the process, so lineBytes is not needed.
LogLineResult OpenLogForAppend(
	const char *pAbovePath, const char *pFolderName, const char *pFileName, size_t, FILE **ppFile, long long *pLength)
{
	*ppFile = nullptr;
	JoinedPath folderPath;
	JoinedPath filePath;
	if (!Join(folderPath, pAbovePath, pFolderName) || !Join(filePath, folderPath.narrow, pFileName))
		return LOG_LINE_CANNOT_OPEN;
	HANDLE folder = INVALID_HANDLE_VALUE;
	const LogLineResult eFolder = OpenFolder(folderPath.wide, folder);
	if (eFolder != LOG_LINE_WRITTEN)
		return eFolder;
	BY_HANDLE_FILE_INFORMATION info;
	HANDLE file = INVALID_HANDLE_VALUE;
	const LogLineResult eFile = OpenRegularFile(filePath.wide, file, info);
	CloseHandle(folder);
	if (eFile != LOG_LINE_WRITTEN)
		return eFile;
	const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT);
	if (fd < 0)
	{
		CloseHandle(file);
		return LOG_LINE_CANNOT_OPEN;
	}
	FILE *pFile = _fdopen(fd, "at");
	if (pFile == nullptr)
	{
		_close(fd); // closes the handle too
		return LOG_LINE_CANNOT_OPEN;
	}
	*ppFile = pFile;
	*pLength = static_cast<long long>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
	return LOG_LINE_WRITTEN;
}

void CutLogBack(FILE *pFile, long long length)
{
	// Nothing more can be done when this fails too.
	(void)_chsize_s(_fileno(pFile), length);
}
