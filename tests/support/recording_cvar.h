// A substitute for the engine's console-variable interface: keeps what is registered and
// records every change notification.
#pragma once

#include <string>
#include <vector>

#include "console_item_slots.h"
#include "facts_registry.h"
#include "icvar.h"
#include "tier1/convar.h"

class RecordingCvar : public ICvar
{
public:
	bool SDK_THISCALL Connect(CreateInterfaceFn) override { return true; }
	void SDK_THISCALL Disconnect() override {}
	void *SDK_THISCALL QueryInterface(const char *) override { return nullptr; }
	InitReturnVal_t SDK_THISCALL Init() override { return INIT_OK; }
	void SDK_THISCALL Shutdown() override {}
	void SDK_THISCALL RegisterConCommandBase(ConCommandBase *pCommandBase) override
	{
		registered.push_back(pCommandBase);
		if (pEngineList != nullptr)
			outcomes.push_back(pEngineList->Register(pCommandBase));
	}
	const char *SDK_THISCALL GetCommandLineValue(const char *) override { return nullptr; }
	ConVar *SDK_THISCALL FindVar(const char *pName) override
	{
		ConCommandBase *pItem = Find(pName);
		return pItem != nullptr && !pItem->IsCommand() ? static_cast<ConVar *>(pItem) : nullptr;
	}
	const ConVar *SDK_THISCALL FindVar(const char *pName) const override
	{
		return const_cast<RecordingCvar *>(this)->FindVar(pName);
	}
	ConCommandBase *SDK_THISCALL GetCommands() override { return registered.empty() ? nullptr : registered.back(); }
	void SDK_THISCALL UnlinkVariables(int) override {}
	void SDK_THISCALL InstallGlobalChangeCallback(FnChangeCallback) override {}
	void SDK_THISCALL CallGlobalChangeCallback(ConVar *pVar, const char *pOldString) override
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

	// What a host does with a plugin's items when it unloads the plugin: takes each out of
	// its list and marks it unregistered (the byte at +0x08, as Metamod:Source writes it).
	void DropAll()
	{
		for (ConCommandBase *pItem : registered)
		{
			console_item_slots::SetField<void *>(pItem, console_item_slots::kNext, nullptr);
			console_item_slots::SetField<bool>(pItem, console_item_slots::kRegistered, false);
		}
		registered.clear();
	}

	std::vector<ConCommandBase *> registered;
	std::vector<std::string> changes;
	// When set, each item also goes to this engine-side list as it arrives, and the outcome
	// is kept.
	FactsRegistry *pEngineList = nullptr;
	std::vector<FactsRegistry::Outcome> outcomes;
};
