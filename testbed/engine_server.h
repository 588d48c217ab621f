// The engine's interfaces as the modules ask for them by version name: the engine-server
// interface, the console-variable registry and the interfaces a plugin only requires to
// exist, offered through the engine factory and the game factory.
#pragma once

#include <string>
#include <vector>

#include "eiface.h"
#include "interface.h"

class ICvar;

namespace testbed
{
class Clients;
}

namespace testbed
{
class EngineServer : public IVEngineServer
{
public:
	EngineServer(std::string gameDir, bool dedicated) : m_gameDir(std::move(gameDir)), m_bDedicated(dedicated) {}

	bool SDK_THISCALL IsDedicatedServer() override { return m_bDedicated; }
	int SDK_THISCALL IndexOfEdict(const edict_t *pEdict) override;
	edict_t *SDK_THISCALL PEntityOfEntIndex(int index) override;
	INetChannelInfo *SDK_THISCALL GetPlayerNetInfo(int playerIndex) override;

	const std::string &GameDir() const { return m_gameDir; }
	// The clients the player slots answer for; without them every slot is empty.
	void AttachClients(Clients *pClients) { m_pClients = pClients; }
	// The player-info manager's maxClients.
	int MaxClients() const;
	// The words of the module command being run, its name first; none between commands.
	int SDK_THISCALL Cmd_Argc() override { return static_cast<int>(m_commandWords.size()); }
	// "" past the last word, as the engine answers.
	char *SDK_THISCALL Cmd_Argv(int index) override;
	void SDK_THISCALL GetGameDir(char *pGetDir, int maxlength) override;
	// Set while a module's command runs, so that its handler can read what was typed.
	void SetCommandWords(std::vector<std::string> words) { m_commandWords = std::move(words); }

private:
	std::string m_gameDir;
	bool m_bDedicated;
	Clients *m_pClients = nullptr;
	std::vector<std::string> m_commandWords;
	char m_noWord[1] = {'\0'};
};

// Makes the factories hand out server and cvar; both must outlive every module.
void InstallEngineInterfaces(EngineServer *pServer, ICvar *pCvar);

// Interface factories in the engine's form.
void *EngineFactory(const char *pName, int *pReturnCode);
void *GameFactory(const char *pName, int *pReturnCode);
} // namespace testbed
