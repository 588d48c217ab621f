// A substitute for the engine's console-variable interface: keeps what is registered and
// records every change notification.
#pragma once

#include <string>
#include <vector>

#include "icvar.h"
#include "tier1/convar.h"

class RecordingCvar : public ICvar
{
public:
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override { registered.push_back(pCommandBase); }
	void SDK_THISCALL CallGlobalChangeCallbacks(ConVar *pVar, const char *pOldString) override
	{
		changes.push_back(std::string(pVar->GetName()) + ":" + pOldString + "->" + pVar->GetString());
	}

	// The registered item with that name, or null.
	ConCommandBase *Find(const std::string &name) const
	{
		for (ConCommandBase *pItem : registered)
		{
			if (name == pItem->GetName())
				return pItem;
		}
		return nullptr;
	}

	std::vector<ConCommandBase *> registered;
	std::vector<std::string> changes;
};
