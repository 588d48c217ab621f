// The server's player slots as a test sets them up: the player-info manager the plugin asks
// for the server's globals (maxClients), and clients with net channels in the fake engine's
// slots.
#pragma once

#include <memory>
#include <vector>

#include "client_net_channel.h"
#include "fake_engine_server.h"
#include "game/server/iplayerinfo.h"

class FakePlayerInfoManager : public IPlayerInfoManager
{
public:
	IPlayerInfo *SDK_THISCALL GetPlayerInfo(edict_t *) override { return nullptr; }
	CGlobalVars *SDK_THISCALL GetGlobalVars() override
	{
		++questions;
		return &globals;
	}
	CGlobalVars globals{};
	int questions = 0; // how often the globals were asked for
};

// The engine's slots, as many as the globals' maxClients; a client is one with a net channel
// at its address text, a slot without one (null) a bot's or an empty one.
class PlayerSlots
{
public:
	PlayerSlots(FakeEngineServer &engine, const CGlobalVars &globals) : m_Engine(engine), m_Globals(globals) {}

	void Set(int index, const char *pAddress)
	{
		m_Engine.netChannels.resize(static_cast<size_t>(m_Globals.maxClients), nullptr);
		m_Channels.push_back(pAddress != nullptr ? std::make_unique<testbed::ClientNetChannel>(pAddress) : nullptr);
		m_Engine.netChannels[static_cast<size_t>(index - 1)] = m_Channels.back().get();
	}

private:
	FakeEngineServer &m_Engine;
	const CGlobalVars &m_Globals;
	std::vector<std::unique_ptr<testbed::ClientNetChannel>> m_Channels;
};
