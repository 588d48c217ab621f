// A substitute for the engine's receive function: plays back a script of results and
// sender addresses, one step per call, and records what each call was given. The
// quenchline tests call it directly; scripted_receive below puts it into the receive slot
// beneath the modules, as the engine's own function or beneath another module's hook.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "receive_slot.h"
#include "sender_record.h"

// A sender as a script names it, as dotted text or as its four address bytes; none when
// empty.
class ScriptedSender
{
public:
	ScriptedSender() = default;
	ScriptedSender(const char *pDotted) : m_Dotted(pDotted) {}
	ScriptedSender(std::string dotted) : m_Dotted(std::move(dotted)) {}
	ScriptedSender(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
		: m_Dotted(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d))
	{
	}

	bool Empty() const { return m_Dotted.empty(); }
	const std::string &Dotted() const { return m_Dotted; }

private:
	std::string m_Dotted;
};

struct Datagram
{
	int result;                 // bytes reported: 0 is an empty datagram, negative nothing waiting
	ScriptedSender sender = {}; // written into the sender record unless empty
	unsigned short port = 27015;
	std::string payload = "";               // copied into the buffer
	std::function<void()> before = nullptr; // runs when the call arrives, before it answers
};

// The buffer and records of the first call of a receive.
struct ReceivePointers
{
	bool set = false;
	const void *buf = nullptr, *from = nullptr, *fromlen = nullptr;
};

class ReceiveScript
{
public:
	// With checkSamePointers, every call until the next Play must get the same buffer and
	// records: the attempts of one receive.
	static void Play(std::vector<Datagram> steps, bool checkSamePointers = true)
	{
		s_Steps = std::move(steps);
		s_Next = 0;
		s_Calls.clear();
		s_First = {};
		s_CheckSamePointers = checkSamePointers;
		s_ReportedLength.reset();
	}

	// Until the next Play, every call ends by reporting this address length, whatever the
	// sender record holds: an engine whose socket library says the record is shorter.
	static void ReportLength(int length) { s_ReportedLength = length; }

	// "s len flags fromlen" for each call, fromlen as it arrived; "exhausted" past the end.
	static const std::vector<std::string> &Calls() { return s_Calls; }
	static size_t Remaining() { return s_Steps.size() - s_Next; }

	static int Receive(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
	{
		const int result = Answer(s, buf, len, flags, from, fromlen);
		if (s_ReportedLength && fromlen != nullptr)
			*fromlen = *s_ReportedLength;
		return result;
	}

private:
	static int Answer(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
	{
		if (s_CheckSamePointers)
			CheckSamePointers(buf, from, fromlen);
		s_Calls.push_back(std::to_string(s) + " " + std::to_string(len) + " " + std::to_string(flags) + " " +
			(fromlen != nullptr ? std::to_string(*fromlen) : "-"));
		if (s_Next >= s_Steps.size())
		{
			s_Calls.back() = "exhausted";
			return -1;
		}
		const Datagram &step = s_Steps[s_Next++];
		if (step.before)
			step.before();
		if (!step.sender.Empty() && from != nullptr)
		{
			SenderRecord record;
			record.Set(step.sender.Dotted(), step.port);
			std::memcpy(from, record.bytes, sizeof(record.bytes));
			if (fromlen != nullptr)
				*fromlen = sizeof(record.bytes);
		}
		if (buf != nullptr && len > 0)
			std::memcpy(buf, step.payload.data(), std::min(step.payload.size(), static_cast<size_t>(len)));
		return step.result;
	}

	// Every attempt of one receive gets the caller's own buffer and records.
	static void CheckSamePointers(const void *buf, const void *from, const void *fromlen)
	{
		if (!s_First.set)
		{
			s_First = {true, buf, from, fromlen};
			return;
		}
		EXPECT_EQ(buf, s_First.buf);
		EXPECT_EQ(from, s_First.from);
		EXPECT_EQ(fromlen, s_First.fromlen);
	}

	static inline std::vector<Datagram> s_Steps;
	static inline size_t s_Next = 0;
	static inline std::vector<std::string> s_Calls;
	static inline ReceivePointers s_First;
	static inline bool s_CheckSamePointers = true;
	static inline std::optional<int> s_ReportedLength;
};

// The engine's side of one receive: its buffer, sender record and address length.
struct ReceiveCall
{
	char buffer[64] = {};
	SenderRecord from;
	int fromlen = sizeof(from.bytes);

	int Through(int (*pfnReceive)(int, char *, int, int, struct sockaddr *, int *))
	{
		return pfnReceive(7, buffer, sizeof(buffer), 0, from.Pointer(), &fromlen);
	}
	std::string Payload(int length) const { return std::string(buffer, static_cast<size_t>(length)); }
};

// The script in the receive slot, as the engine's own function beneath the modules.
namespace scripted_receive
{
// One entry per call of a function of this namespace: "base" or "interposed".
inline std::vector<std::string> g_Calls;

// Receives come from separate calls of the engine, each with buffers of its own.
inline void Play(std::vector<Datagram> steps)
{
	ReceiveScript::Play(std::move(steps), false);
	g_Calls.clear();
}

// The next step of the script; nothing waiting (-1) once it has run out.
inline int Base(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	g_Calls.push_back("base");
	return ReceiveScript::Receive(s, buf, len, flags, from, fromlen);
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
	ReceiveCall call;
	return call.Through(g_pVCR->Hook_recvfrom);
}
} // namespace scripted_receive

// Another module's hook, installed above the module under test: it calls what it saved
// when it took the slot over (g_pfnSavedAbove = TakeOverReceiveSlot(AboveReceive)).
inline ReceiveHook g_pfnSavedAbove = nullptr;
inline int AboveReceive(int s, char *buf, int len, int flags, sockaddr *from, int *fromlen)
{
	return g_pfnSavedAbove(s, buf, len, flags, from, fromlen);
}
