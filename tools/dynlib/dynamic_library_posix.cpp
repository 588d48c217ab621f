/*
 * Carries out Library and its helpers with the dl functions and /proc, turning a loader failure
 * into an Error.
 */
#include <dlfcn.h>
#include <unistd.h>

#include "dynamic_library.h"

namespace dynlib
{
basics::Result<Library> Library::Open(const std::string &path)
{
	void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr)
	{
		// dlerror forgets its message once read, so it is called once and the pointer is kept.
		const char *reason = dlerror();
		return basics::Error{reason != nullptr ? reason : ("cannot load " + path)};
	}
	return Library(handle);
}

void *Library::Symbol(const char *name) const
{
	return m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
}

bool IsInLoadedImage(const void *address)
{
	Dl_info info{};
	return dladdr(address, &info) != 0 && info.dli_fbase != nullptr;
}

void Library::Close()
{
	if (m_handle != nullptr)
		dlclose(m_handle);
	m_handle = nullptr;
}

const char *ModuleSuffix()
{
	return "_i486.so";
}

std::string ExecutableDirectory()
{
	char path[4096];
	// readlink writes no terminating zero, so the returned length marks the end of the path.
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "./";
	std::string full(path, static_cast<size_t>(length));
	return full.substr(0, full.find_last_of('/') + 1);
}
} // namespace dynlib
