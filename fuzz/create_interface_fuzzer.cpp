// quenchline's CreateInterface with any name: the plugin object for exactly
// "ISERVERPLUGINCALLBACKS002" and return code 0, null and return code 1 for anything else,
// and nothing written through a null return-code pointer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "iserverplugin.h"
#include "server_plugin.h"

DLL_EXPORT void *CreateInterface(const char *pName, int *pReturnCode);

namespace
{
void Require(bool condition, const char *pWhat, const std::string &name)
{
	if (!condition)
	{
		std::fprintf(stderr, "CreateInterface(\"%s\"): %s\n", name.c_str(), pWhat);
		std::abort();
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	// The name ends at its first zero byte, as a C string does; the bytes after it stay in
	// the buffer behind it.
	const std::string bytes(reinterpret_cast<const char *>(pData), size);
	const std::string name(bytes.c_str());
	const bool match = std::strcmp(name.c_str(), INTERFACEVERSION_ISERVERPLUGINCALLBACKS) == 0;
	void *const pExpected = match ? static_cast<IServerPluginCallbacks *>(&g_ServerPlugin) : nullptr;

	int returnCode = -7;
	Require(CreateInterface(bytes.c_str(), &returnCode) == pExpected, "the wrong object", name);
	Require(returnCode == (match ? 0 : 1), "the wrong return code", name);
	Require(CreateInterface(bytes.c_str(), nullptr) == pExpected, "another object without a return code", name);
	return 0;
}
