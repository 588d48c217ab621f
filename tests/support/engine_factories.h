// The engine's and the game's interface factories as a server plugin's load gets them:
// both offer every interface asked for except the withheld ones, and record each request
// as "engine <name>" or "game <name>".
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "eiface.h"
#include "fake_engine_server.h"
#include "icvar.h"
#include "recording_cvar.h"

struct EngineFactories
{
	static inline std::vector<std::string> requests;
	static inline std::set<std::string> withheld;
	static inline FakeEngineServer engineServer; // a dedicated server, with an empty game directory until set
	static inline RecordingCvar cvar003;
	static inline RecordingCvar cvar004;
	static inline int otherInterface; // any other name: asked for, never called

	static void Reset()
	{
		requests.clear();
		withheld.clear();
		engineServer.dedicated = true;
		engineServer.gameDir.clear();
		engineServer.unterminated = false;
		engineServer.gameDirSizes.clear();
		engineServer.commandWords.clear();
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
		if (name == INTERFACEVERSION_VENGINESERVER)
			return static_cast<IVEngineServer *>(&engineServer);
		if (name == VENGINE_CVAR_INTERFACE_VERSION_003)
			return static_cast<ICvar *>(&cvar003);
		if (name == VENGINE_CVAR_INTERFACE_VERSION_004)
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
