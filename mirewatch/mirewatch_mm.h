// The plugin object that Metamod:Source loads, and the host it was loaded by.
#ifndef MIREWATCH_MIREWATCH_MM_H
#define MIREWATCH_MIREWATCH_MM_H

#include "metamod/ISmmPlugin.h"
#include "tier1/convar.h"
#include "version.h"

class Mirewatch : public ISmmPlugin, public IConCommandBaseAccessor
{
public:
	int SDK_THISCALL GetApiVersion() override;
	bool SDK_THISCALL Load(PluginId id, ISmmAPI *ismm, char *error, size_t maxlength, bool late) override;
	bool SDK_THISCALL QueryRunning(char *error, size_t maxlength) override;
	bool SDK_THISCALL Unload(char *error, size_t maxlength) override;
	bool SDK_THISCALL Pause(char *error, size_t maxlength) override;
	bool SDK_THISCALL Unpause(char *error, size_t maxlength) override;
	// What Metamod:Source lists about the plugin; its license is the page at its URL.
	const char *SDK_THISCALL GetAuthor() override { return MIREWATCH_AUTHOR; }
	const char *SDK_THISCALL GetName() override { return MIREWATCH_NAME; }
	const char *SDK_THISCALL GetDescription() override { return MIREWATCH_DESCRIPTION; }
	const char *SDK_THISCALL GetURL() override { return MIREWATCH_URL; }
	const char *SDK_THISCALL GetLicense() override { return MIREWATCH_URL; }
	const char *SDK_THISCALL GetVersion() override { return MIREWATCH_VERSION; }
	const char *SDK_THISCALL GetDate() override { return MIREWATCH_DATE; }
	const char *SDK_THISCALL GetLogTag() override { return MIREWATCH_LOG_TAG; }
	void SDK_THISCALL AllPluginsLoaded() override;

	// Hands each console item to the host on behalf of g_Mirewatch.
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) override;
};

extern Mirewatch g_Mirewatch;

// The host API object given to the last load; all console text goes through it.
extern ISmmAPI *g_pHostApi;

#endif // MIREWATCH_MIREWATCH_MM_H
