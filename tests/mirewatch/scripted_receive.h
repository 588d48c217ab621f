// A substitute for the engine's receive function that plays back a script of results and
// senders, and records each call.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "receive_slot.h"

namespace scripted_receive
{
struct Step
{
	int result;
	unsigned char address[4];
	int port;
};

// An address record as the socket library fills it for IPv4: family, port in network
// order, the four address bytes, padding.
struct SenderRecord
{
	alignas(4) unsigned char bytes[16];

	sockaddr *Address() { return reinterpret_cast<sockaddr *>(bytes); }
};

inline std::deque<Step> g_Script;
// One entry per call of a function of this file: "base" or "interposed".
inline std::vector<std::string> g_Calls;

inline void Play(std::vector<Step> steps)
{
	g_Script.assign(steps.begin(), steps.end());
	g_Calls.clear();
}

// The next step of the script; nothing waiting (-1) once it has run out.
inline int Base(int, char *, int, int, sockaddr *from, int *fromlen)
{
	g_Calls.push_back("base");
	if (g_Script.empty())
		return -1;
	const Step step = g_Script.front();
	g_Script.pop_front();
	if (from != nullptr)
	{
		unsigned char *p = reinterpret_cast<unsigned char *>(from);
		std::memset(p, 0, sizeof(SenderRecord::bytes));
		p[0] = 2; // AF_INET, little-endian
		p[2] = static_cast<unsigned char>(step.port >> 8);
		p[3] = static_cast<unsigned char>(step.port);
		std::memcpy(p + SENDER_ADDRESS_OFFSET, step.address, SENDER_ADDRESS_SIZE);
	}
	if (fromlen != nullptr)
		*fromlen = static_cast<int>(sizeof(SenderRecord::bytes));
	return step.result;
}

// Another module's hook put into the slot in between: notes itself and passes on to Base.
inline int Interposed(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	g_Calls.push_back("interposed");
	return Base(s, buf, len, flags, from, fromlen);
}

// One receive as the engine makes it: through whatever the slot holds.
inline int EngineReceive()
{
	char buffer[64];
	SenderRecord sender = {};
	int senderLength = sizeof(sender.bytes);
	return g_pVCR->Hook_recvfrom(7, buffer, sizeof(buffer), 0, sender.Address(), &senderLength);
}
} // namespace scripted_receive
