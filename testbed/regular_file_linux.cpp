#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "regular_file.h"

namespace testbed
{
FileOpening OpenRegularFile(const std::string &path, std::FILE **ppFile)
{
	// Looked at before it is opened, since opening a device may already act on it.
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return FileOpening::Unreadable;
	if (S_ISDIR(info.st_mode))
		return FileOpening::Folder;
	if (!S_ISREG(info.st_mode))
		return FileOpening::NotRegular;
	// O_NONBLOCK: should a FIFO have taken the file's place since, opening it does not wait
	// for a writer; it is refused below.
	const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
		return FileOpening::Unreadable;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
	{
		close(fd);
		return FileOpening::NotRegular;
	}
	*ppFile = fdopen(fd, "rb");
	if (*ppFile == nullptr)
	{
		close(fd);
		return FileOpening::Unreadable;
	}
	return FileOpening::Opened;
}
} // namespace testbed
