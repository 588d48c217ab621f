// A substitute for the engine-server interface: answers the dedicated-server query, hands
// out a game directory, the clients' net channels and the words of the command under way.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "eiface.h"

class FakeEngineServer : public IVEngineServer
{
public:
	bool SDK_THISCALL IsDedicatedServer() override { return dedicated; }

	int SDK_THISCALL Cmd_Argc() override { return static_cast<int>(commandWords.size()); }
	char *SDK_THISCALL Cmd_Argv(int index) override
	{
		static char s_noWord[1] = {'\0'};
		if (index < 0 || static_cast<size_t>(index) >= commandWords.size())
			return s_noWord;
		return commandWords[static_cast<size_t>(index)].data();
	}

	// Writes the game directory as the engine would, or, with unterminated, the first
	// maxlength bytes of it and no terminating zero.
	void SDK_THISCALL GetGameDir(char *pGetDir, int maxlength) override
	{
		gameDirSizes.push_back(maxlength);
		if (maxlength <= 0)
			return;
		const size_t room = static_cast<size_t>(maxlength);
		if (unterminated)
		{
			std::memcpy(pGetDir, gameDir.data(), std::min(room, gameDir.size()));
			return;
		}
		const size_t length = std::min(room - 1, gameDir.size());
		std::memcpy(pGetDir, gameDir.data(), length);
		pGetDir[length] = '\0';
	}

	// The channel of slot index (1 on), or null, as netChannels holds them.
	INetChannelInfo *SDK_THISCALL GetPlayerNetInfo(int index) override
	{
		netInfoIndexes.push_back(index);
		if (index < 1 || static_cast<size_t>(index) > netChannels.size())
			return nullptr;
		return netChannels[static_cast<size_t>(index) - 1];
	}

	bool dedicated = true;
	std::string gameDir;
	bool unterminated = false;
	std::vector<int> gameDirSizes;              // the buffer size of each game-directory request
	std::vector<INetChannelInfo *> netChannels; // slot 1's first; null for an empty slot or a bot
	std::vector<int> netInfoIndexes;            // each slot asked for, in order
	std::vector<std::string> commandWords;      // the command's name first, as the engine gives them
};
