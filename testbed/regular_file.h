// Opening a file that exec runs: a regular file only, opened without blocking, so that exec
// never waits on a FIFO or a device (a serial port, COM1 on Windows) for its first byte.
#pragma once

#include <cstdio>
#include <string>

namespace testbed
{
enum class FileOpening
{
	Opened,     // a regular file, open for reading in binary mode
	Folder,     // a folder, not opened
	NotRegular, // a FIFO, a device or anything else that is no regular file
	Unreadable, // missing, or the system refused to open it
};

// Opens path for reading when it is a regular file; *ppFile is the open file then, for the
// caller to close. One implementation per platform.
FileOpening OpenRegularFile(const std::string &path, std::FILE **ppFile);
} // namespace testbed
