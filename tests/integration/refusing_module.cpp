// Misbehaving modules for the hosts' defences. Built three times:
// - refusing_module: its server plugin and its Metamod plugin both refuse to load;
// - slot_keeping_module (KEEPS_RECEIVE_SLOT): its server plugin takes the receive slot and
//   leaves its own function there when it is unloaded;
// - slot_writing_module (WRITES_RECEIVE_SLOT): its server plugin takes the receive slot and,
//   when it is unloaded, writes back what it saved whatever the slot holds, the old way.
#include <cstdio>
#include <cstring>

#include "ISmmPlugin.h"
#include "iserverplugin.h"
#include "receive_slot.h"

namespace
{
#if defined(KEEPS_RECEIVE_SLOT) || defined(WRITES_RECEIVE_SLOT)
// What the slot held before this module took it. It is set only by LoadServerPlugin, and
// ForwardReceive calls it without a null check, so nothing else may install ForwardReceive.
ReceiveHook s_pfnSaved = nullptr;

// Hands the arguments and the result through unchanged, so while the module is loaded datagrams
// reach whatever was in the slot before.
int ForwardReceive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	return s_pfnSaved(s, buf, len, flags, from, fromlen);
}

bool LoadServerPlugin()
{
	s_pfnSaved = TakeOverReceiveSlot(ForwardReceive);
	return true;
}
#if defined(WRITES_RECEIVE_SLOT)
// A module that took the slot later is cut out by this. If the slot held A, this module saved A
// and a later one put B there, writing A back leaves B out of the receive path.
void UnloadServerPlugin()
{
	GiveBackReceiveSlot(s_pfnSaved);
}
// The integration tests compare this text as the host prints it on loading, so each build needs
// its own and a change must be made there too.
const char *const kDescription = "Writes the receive slot back";
#else
// Nothing is undone on purpose: the slot goes on pointing at ForwardReceive, whose code leaves
// memory with the library.
void UnloadServerPlugin() {}
const char *const kDescription = "Keeps the receive slot";
#endif
#else
// Returning false is the refusal itself. Nothing has been taken by then, so the unload has nothing
// to give back.
bool LoadServerPlugin()
{
	return false;
}
void UnloadServerPlugin() {}
const char *const kDescription = "Refusing";
#endif

// Load, Unload and the description depend on the build; the other callbacks do nothing or let the
// engine carry on, so what a test observes comes from the receive slot or the refusal alone.
class RefusingServerPlugin : public IServerPluginCallbacks
{
public:
	bool SDK_THISCALL Load(CreateInterfaceFn, CreateInterfaceFn) override { return LoadServerPlugin(); }
	void SDK_THISCALL Unload() override { UnloadServerPlugin(); }
	void SDK_THISCALL Pause() override {}
	void SDK_THISCALL UnPause() override {}
	const char *SDK_THISCALL GetPluginDescription() override { return kDescription; }
	void SDK_THISCALL LevelInit(const char *) override {}
	void SDK_THISCALL ServerActivate(edict_t *, int, int) override {}
	void SDK_THISCALL GameFrame(bool) override {}
	void SDK_THISCALL LevelShutdown() override {}
	void SDK_THISCALL ClientActive(edict_t *) override {}
	void SDK_THISCALL ClientDisconnect(edict_t *) override {}
	void SDK_THISCALL ClientPutInServer(edict_t *, const char *) override {}
	void SDK_THISCALL SetCommandClient(int) override {}
	void SDK_THISCALL ClientSettingsChanged(edict_t *) override {}
	PLUGIN_RESULT SDK_THISCALL ClientConnect(bool *, edict_t *, const char *, const char *, char *, int) override
	{
		return PLUGIN_CONTINUE;
	}
	PLUGIN_RESULT SDK_THISCALL ClientCommand(edict_t *) override { return PLUGIN_CONTINUE; }
	PLUGIN_RESULT SDK_THISCALL NetworkIDValidated(const char *, const char *) override { return PLUGIN_CONTINUE; }
	void SDK_THISCALL OnQueryCvarValueFinished(
		QueryCvarCookie_t, edict_t *, EQueryCvarValueStatus, const char *, const char *) override
	{
	}
};

// This one stands outside the build conditions, so it refuses in all three libraries.
class RefusingMetamodPlugin : public ISmmPlugin
{
public:
	// The version matches the headers it is built with, so that the refusal comes from Load and
	// not from a version check.
	int SDK_THISCALL GetApiVersion() override { return PLAPI_VERSION; }
	bool SDK_THISCALL Load(PluginId, ISmmAPI *, char *error, size_t maxlength, bool) override
	{
		// The host adds this reason to its own message, and a test looks for it there. snprintf
		// cuts it to maxlength and ends it with a null.
		std::snprintf(error, maxlength, "refused on purpose");
		return false;
	}
	bool SDK_THISCALL QueryRunning(char *, size_t) override { return true; }
	bool SDK_THISCALL Unload(char *, size_t) override { return true; }
	bool SDK_THISCALL Pause(char *, size_t) override { return true; }
	bool SDK_THISCALL Unpause(char *, size_t) override { return true; }
	const char *SDK_THISCALL GetAuthor() override { return ""; }
	const char *SDK_THISCALL GetName() override { return "Refusing"; }
	const char *SDK_THISCALL GetDescription() override { return ""; }
	const char *SDK_THISCALL GetURL() override { return ""; }
	const char *SDK_THISCALL GetLicense() override { return ""; }
	const char *SDK_THISCALL GetVersion() override { return ""; }
	const char *SDK_THISCALL GetDate() override { return ""; }
	const char *SDK_THISCALL GetLogTag() override { return ""; }
	void SDK_THISCALL AllPluginsLoaded() override {}
};

// One static object for each interface, owned by the library: a pointer handed out is valid only
// while the library is loaded, and the host must not delete it.
RefusingServerPlugin s_serverPlugin;
RefusingMetamodPlugin s_metamodPlugin;
} // namespace

// The hosts find both plugins through this export, by exact interface name. An unknown or null
// name gives a null pointer and IFACE_FAILED.
DLL_EXPORT void *CreateInterface(const char *pName, int *pReturnCode)
{
	void *pInterface = nullptr;
	// The cast to the interface comes before the conversion to void *, because the host turns the
	// pointer back into that interface and not into the class defined here.
	if (pName != nullptr && std::strcmp(pName, INTERFACEVERSION_ISERVERPLUGINCALLBACKS) == 0)
		pInterface = static_cast<IServerPluginCallbacks *>(&s_serverPlugin);
	else if (pName != nullptr && std::strcmp(pName, PLAPI_NAME) == 0)
		pInterface = static_cast<ISmmPlugin *>(&s_metamodPlugin);
	// The return code is optional; a caller that passes null relies on the pointer alone.
	if (pReturnCode != nullptr)
		*pReturnCode = pInterface != nullptr ? IFACE_OK : IFACE_FAILED;
	return pInterface;
}
