/*
 * Hands out interfaces by name through EngineFactory and GameFactory, and answers the engine
 * server's queries. Each factory fills a table of offers and lets Answer search it.
 * InstallEngineInterfaces has to run first, as the engine server and the console-variable registry
 * are not offered while their pointers are null. Client queries go on to the attached Clients;
 * without one they return 0 or null.
 */
#include "engine_server.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "clients.h"
#include "engine/IEngineTrace.h"
#include "icvar.h"
#include "game/server/iplayerinfo.h"
#include "iserverplugin.h"
#include "vstdlib/random.h"

namespace testbed
{
namespace
{
// An interface that plugins require the engine to offer but never call; its slots exist
// so that a stray call lands in an empty function.
class UnusedInterface
{
public:
	RESERVED_SLOT(0)
	RESERVED_SLOT(1)
	RESERVED_SLOT(2)
	RESERVED_SLOT(3)
	RESERVED_SLOT(4)
	RESERVED_SLOT(5)
	RESERVED_SLOT(6)
	RESERVED_SLOT(7)
	RESERVED_SLOT(8)
	RESERVED_SLOT(9)
	RESERVED_SLOT(10)
	RESERVED_SLOT(11)
	RESERVED_SLOT(12)
	RESERVED_SLOT(13)
	RESERVED_SLOT(14)
	RESERVED_SLOT(15)
};

EngineServer *s_pServer = nullptr;

// The game's player-info manager: the server's globals, of which the testbed keeps
// maxClients; it knows no player's details.
class PlayerInfoManager : public IPlayerInfoManager
{
public:
	IPlayerInfo *SDK_THISCALL GetPlayerInfo(edict_t *) override { return nullptr; }
	CGlobalVars *SDK_THISCALL GetGlobalVars() override
	{
		// Refreshed on each call, so a caller that keeps the pointer sees the count as of the
		// latest call; 0 while no server is installed.
		m_globals.maxClients = s_pServer != nullptr ? s_pServer->MaxClients() : 0;
		return &m_globals;
	}

private:
	CGlobalVars m_globals{};
};

UnusedInterface s_pluginHelpers;
UnusedInterface s_engineTrace;
UnusedInterface s_engineRandom;
PlayerInfoManager s_playerInfoManager;

ICvar *s_pCvar = nullptr;

struct Offer
{
	const char *pName;
	// Handed out as a bare void pointer, so it must already point at the interface type; hence the
	// casts to the base class in the tables.
	void *pInterface;
};

void *Answer(const Offer *pBegin, const Offer *pEnd, const char *pName, int *pReturnCode)
{
	for (const Offer *pOffer = pBegin; pOffer != pEnd; ++pOffer)
	{
		// An offer whose pointer is null is skipped, so its name fails just like an unknown one.
		if (pName != nullptr && pOffer->pInterface != nullptr && std::strcmp(pOffer->pName, pName) == 0)
		{
			if (pReturnCode != nullptr)
				*pReturnCode = IFACE_OK;
			return pOffer->pInterface;
		}
	}
	if (pReturnCode != nullptr)
		*pReturnCode = IFACE_FAILED;
	return nullptr;
}
} // namespace

int EngineServer::IndexOfEdict(const edict_t *pEdict)
{
	return m_pClients != nullptr ? m_pClients->IndexOf(pEdict) : 0;
}

edict_t *EngineServer::PEntityOfEntIndex(int index)
{
	return m_pClients != nullptr ? m_pClients->Edict(index) : nullptr;
}

INetChannelInfo *EngineServer::GetPlayerNetInfo(int playerIndex)
{
	return m_pClients != nullptr ? m_pClients->NetChannel(playerIndex) : nullptr;
}

int EngineServer::MaxClients() const
{
	return m_pClients != nullptr ? m_pClients->MaxPlayers() : 0;
}

char *EngineServer::Cmd_Argv(int index)
{
	if (index < 0 || static_cast<size_t>(index) >= m_commandWords.size())
		return m_noWord;
	// This points into the stored word itself, so it is good only until m_commandWords changes.
	return m_commandWords[static_cast<size_t>(index)].data();
}

void EngineServer::GetGameDir(char *pGetDir, int maxlength)
{
	if (pGetDir == nullptr || maxlength <= 0)
		return;
	// One byte is kept for the terminator: with maxlength 5, "/srv/game" is cut to the 4
	// characters "/srv".
	const size_t length = std::min(m_gameDir.size(), static_cast<size_t>(maxlength - 1));
	std::memcpy(pGetDir, m_gameDir.data(), length);
	pGetDir[length] = '\0';
}

void InstallEngineInterfaces(EngineServer *pServer, ICvar *pCvar)
{
	// Only the pointers are kept, so both objects must outlive their use through the factories;
	// passing null withdraws them.
	s_pServer = pServer;
	s_pCvar = pCvar;
}

// The table is rebuilt on each call and so sees the pointers installed last; both cvar version
// names lead to the same object.
void *EngineFactory(const char *pName, int *pReturnCode)
{
	// Names of the SDK's own layers ("VProcessUtils001", "VFileSystem017", ...) answer null.
	const Offer offers[] = {
		{INTERFACEVERSION_VENGINESERVER, static_cast<IVEngineServer *>(s_pServer)},
		{VENGINE_CVAR_INTERFACE_VERSION_003, s_pCvar},
		{VENGINE_CVAR_INTERFACE_VERSION_004, s_pCvar},
		{INTERFACEVERSION_ISERVERPLUGINHELPERS, &s_pluginHelpers},
		{INTERFACEVERSION_ENGINETRACE_SERVER, &s_engineTrace},
		{VENGINE_SERVER_RANDOM_INTERFACE_VERSION, &s_engineRandom},
	};
	return Answer(std::begin(offers), std::end(offers), pName, pReturnCode);
}

// Answers before InstallEngineInterfaces too, since the manager is a static object.
void *GameFactory(const char *pName, int *pReturnCode)
{
	const Offer offers[] = {
		{INTERFACEVERSION_PLAYERINFOMANAGER, static_cast<IPlayerInfoManager *>(&s_playerInfoManager)}};
	return Answer(std::begin(offers), std::end(offers), pName, pReturnCode);
}
} // namespace testbed
