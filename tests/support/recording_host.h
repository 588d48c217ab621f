// A substitute for Metamod:Source's host API object: records each registration and each
// print, in order, as one trace.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "facts_registry.h"
#include "fake_engine_server.h"
#include "metamod/ISmmAPI.h"
#include "tier1/convar.h"

class RecordingHost : public ISmmAPI
{
public:
	// The engine server that engineFactory hands out, whose command words a test sets.
	static inline FakeEngineServer engine;

	CreateInterfaceFn SDK_THISCALL engineFactory(bool) override { return EngineFactory; }

	bool SDK_THISCALL RegisterConCmdBase(ISmmPlugin *plugin, ConCommandBase *pCommand) override
	{
		const char *pFrom = plugin == pExpectedPlugin ? "" : " from another plugin";
		trace.push_back(std::string("Register ") + pCommand->GetName() + pFrom);
		items.push_back(pCommand);
		KeepForProcess(pCommand);
		if (pEngineList != nullptr)
		{
			// As Metamod:Source does: the next link cleared, then the engine's slot 5.
			console_item_slots::SetField<void *>(pCommand, console_item_slots::kNext, nullptr);
			outcomes.push_back(pEngineList->Register(pCommand));
		}
		return false; // the plugin must not depend on the answer
	}

	void SDK_THISCALL UnregisterConCmdBase(ISmmPlugin *, ConCommandBase *pCommand) override
	{
		trace.push_back(std::string("Unregister ") + pCommand->GetName());
	}

	void SDK_THISCALL ConPrint(const char *pText) override { trace.push_back(std::string("ConPrint ") + pText); }

	void ConPrintf(const char *pFormat, ...) override
	{
		va_list args;
		va_start(args, pFormat);
		char text[256];
		std::vsnprintf(text, sizeof(text), pFormat, args);
		va_end(args);
		formats.push_back(pFormat);
		trace.push_back(std::string("ConPrintf ") + text);
	}

	static void *EngineFactory(const char *pName, int *)
	{
		return pName != nullptr && std::string(pName) == INTERFACEVERSION_VENGINESERVER
			? static_cast<IVEngineServer *>(&engine)
			: nullptr;
	}

	// The item registered last under that name, or null.
	ConCommandBase *Find(const std::string &name) const
	{
		for (auto it = items.rbegin(); it != items.rend(); ++it)
		{
			if (name == (*it)->GetName())
				return *it;
		}
		return nullptr;
	}

	// Registrations from another plugin object than this are marked in the trace.
	const void *pExpectedPlugin = nullptr;
	std::vector<std::string> trace;
	std::vector<std::string> formats;
	std::vector<ConCommandBase *> items;
	// When set, each item also goes to this engine-side list as it arrives, and the outcome
	// is kept.
	FactsRegistry *pEngineList = nullptr;
	std::vector<FactsRegistry::Outcome> outcomes;

private:
	// The engine keeps registered items for the life of the process, and so does this
	// host: reachable from a global, so that the leak checker sees them kept, not lost.
	static void KeepForProcess(ConCommandBase *pItem)
	{
		static std::vector<ConCommandBase *> *s_pKept = new std::vector<ConCommandBase *>;
		s_pKept->push_back(pItem);
	}
};
