// The quenchline library loaded as the engine loads it: a fresh copy for each test, found
// through CreateInterface and driven through its slots by the host's slot numbers, with
// substitute engine and game factories.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "engine_factories.h"
#include "host_slots.h"
#include "iserverplugin.h"
#include "module_library.h"
#include "quenchline_texts.h"
#include "raw_slot.h"
#include "scripted_receive.h"
#include "tier0/vcr.h"

class LoadedPlugin : public testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedTable = *g_pVCR;
		g_pVCR->Hook_recvfrom = ReceiveScript::Receive; // the engine's own receive
		EngineFactories::Reset();
		std::string error;
		std::optional<ModuleLibrary> module =
			OpenModuleLibrary(dynlib::BesideExecutable("quenchline"), INTERFACEVERSION_ISERVERPLUGINCALLBACKS, error);
		ASSERT_TRUE(module) << error;
		m_Library = std::move(module->library);
		m_pfnCreateInterface = module->pfnCreateInterface;
		m_pPlugin = module->pInterface;
	}
	void TearDown() override
	{
		m_Library.reset();
		*g_pVCR = m_SavedTable;
	}

	bool Load()
	{
		return raw_slot::Call<bool, CreateInterfaceFn, CreateInterfaceFn>(
			m_pPlugin, SLOT_LOAD, EngineFactories::Engine, EngineFactories::Game);
	}
	void Unload() { raw_slot::Call<void>(m_pPlugin, SLOT_UNLOAD); }
	void SetCommandClient(int index) { raw_slot::Call<void>(m_pPlugin, SLOT_SET_COMMAND_CLIENT, index); }

	// A console item as the engine holds it after registration, or null.
	static ConCommandBase *Item(const std::string &name) { return EngineFactories::cvar003.Find(name); }
	static void Set(const std::string &name, const char *pText)
	{
		ConCommandBase *pItem = Item(name);
		ASSERT_NE(pItem, nullptr) << name;
		static_cast<ConVar *>(pItem)->SetValue(pText);
	}
	// What running the command prints through Msg.
	std::string Run(const std::string &name)
	{
		ConCommandBase *pItem = Item(name);
		EXPECT_NE(pItem, nullptr) << name;
		m_Console.Clear();
		if (pItem != nullptr)
			static_cast<ConCommand *>(pItem)->Dispatch();
		return m_Console.messages;
	}

	// One receive of the engine through the slot.
	static int ReceiveThroughSlot(const std::vector<Datagram> &script)
	{
		ReceiveScript::Play(script);
		ReceiveCall call;
		return call.Through(g_pVCR->Hook_recvfrom);
	}

	ConsoleCapture m_Console;
	VCR_t m_SavedTable;
	std::optional<dynlib::Library> m_Library;
	CreateInterfaceFn m_pfnCreateInterface = nullptr;
	void *m_pPlugin = nullptr;
};
