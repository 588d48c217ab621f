// The quenchline library loaded as the engine loads it: a fresh copy for each test, found
// through CreateInterface and driven through its slots by the host's slot numbers, with
// substitute engine and game factories.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "dynamic_library.h"
#include "fake_engine_server.h"
#include "icvar.h"
#include "interface.h"
#include "raw_slot.h"
#include "quenchline_texts.h"
#include "scripted_receive.h"
#include "recording_cvar.h"
#include "tier0/vcr.h"

// Both factories offer every interface asked for except the withheld ones, and record
// each request as "engine <name>" or "game <name>".
struct Factories
{
	static inline std::vector<std::string> requests;
	static inline std::set<std::string> withheld;
	static inline FakeEngineServer engineServer;
	static inline RecordingCvar cvar003;
	static inline RecordingCvar cvar004;
	static inline int otherInterface;

	static void Reset()
	{
		requests.clear();
		withheld.clear();
		engineServer.dedicated = true;
		engineServer.gameDir.clear();
		engineServer.unterminated = false;
		engineServer.gameDirSizes.clear();
		cvar003.registered.clear();
		cvar003.changes.clear();
		cvar003.outcomes.clear();
		cvar004.registered.clear();
		cvar004.changes.clear();
	}

	static void *Engine(const char *pName, int *pReturnCode)
	{
		EXPECT_EQ(pReturnCode, nullptr) << pName;
		requests.push_back(std::string("engine ") + pName);
		const std::string name = pName;
		if (withheld.count(name) != 0)
			return nullptr;
		if (name == "VEngineServer021")
			return static_cast<IVEngineServer *>(&engineServer);
		if (name == "VEngineCvar003")
			return static_cast<ICvar *>(&cvar003);
		if (name == "VEngineCvar004")
			return static_cast<ICvar *>(&cvar004);
		return &otherInterface;
	}

	static void *Game(const char *pName, int *pReturnCode)
	{
		EXPECT_EQ(pReturnCode, nullptr) << pName;
		requests.push_back(std::string("game ") + pName);
		return withheld.count(pName) != 0 ? nullptr : &otherInterface;
	}
};

// Slots of the server-plugin object, as the engine numbers them.
enum PluginSlot
{
	SLOT_LOAD = 0,
	SLOT_UNLOAD = 1,
	SLOT_PAUSE = 2,
	SLOT_UNPAUSE = 3,
	SLOT_DESCRIPTION = 4,
	SLOT_SET_COMMAND_CLIENT = 12,
	SLOT_CLIENT_CONNECT = 14,
	SLOT_CLIENT_COMMAND = 15,
	SLOT_NETWORK_ID_VALIDATED = 16,
	SLOT_COMMAND_CLIENT = 18
};

class LoadedPlugin : public testing::Test
{
protected:
	void SetUp() override
	{
		m_SavedTable = *g_pVCR;
		g_pVCR->Hook_recvfrom = ReceiveScript::Receive; // the engine's own receive
		Factories::Reset();
		basics::Result<dynlib::Library> library = dynlib::Library::Open(dynlib::BesideExecutable("quenchline"));
		ASSERT_TRUE(library.Ok()) << library.ErrorMessage();
		m_Library = std::move(library.Value());
		m_pfnCreateInterface = reinterpret_cast<CreateInterfaceFn>(m_Library->Symbol("CreateInterface"));
		ASSERT_NE(m_pfnCreateInterface, nullptr);
		m_pPlugin = m_pfnCreateInterface("ISERVERPLUGINCALLBACKS002", nullptr);
		ASSERT_NE(m_pPlugin, nullptr);
	}
	void TearDown() override
	{
		m_Library.reset();
		*g_pVCR = m_SavedTable;
	}

	bool Load()
	{
		return raw_slot::Call<bool, CreateInterfaceFn, CreateInterfaceFn>(
			m_pPlugin, SLOT_LOAD, Factories::Engine, Factories::Game);
	}
	void Unload() { raw_slot::Call<void>(m_pPlugin, SLOT_UNLOAD); }
	void SetCommandClient(int index) { raw_slot::Call<void>(m_pPlugin, SLOT_SET_COMMAND_CLIENT, index); }

	// A console item as the engine holds it after registration, or null.
	static ConCommandBase *Item(const std::string &name) { return Factories::cvar003.Find(name); }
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
