/*
 * Passes the loader handle from one Library to another and leaves null behind, so that the
 * moved-from object has nothing left to unload.
 */
#include "dynamic_library.h"

namespace dynlib
{
Library::Library(Library &&other) noexcept : m_handle(other.m_handle)
{
	other.m_handle = nullptr;
}

Library &Library::operator=(Library &&other) noexcept
{
	if (this != &other)
	{
		Close();
		m_handle = other.m_handle;
		other.m_handle = nullptr;
	}
	return *this;
}

Library::~Library()
{
	Close();
}

std::string BesideExecutable(const std::string &name)
{
	return ExecutableDirectory() + name + ModuleSuffix();
}
} // namespace dynlib
