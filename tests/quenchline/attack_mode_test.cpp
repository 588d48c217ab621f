// quenchline's attack mode on real UDP sockets on loopback: players and flood senders each at
// an address of their own in 127.0.0.0/8, received through FilterReceive as the engine's slot
// calls it, with the plugin's frame run after each receive loop as the engine runs it.
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "attack_detector.h"
#include "attack_mode.h"
#include "classic_bpf.h"
#include "client_net_channel.h"
#include "console_capture.h"
#include "console_items.h"
#include "fake_engine_server.h"
#include "player_slots.h"
#include "filter_receive.h"
#include "game/server/iplayerinfo.h"
#include "linked_over.h"
#include "loopback_socket.h"
#include "offender_registry.h"
#include "player_tracking.h"
#include "server_plugin.h"
#include "shield_program.h"
#include "shield_setting.h"
#include "tier0_receive.h"

namespace
{
using Clock = std::chrono::steady_clock;

using classic_bpf::Address;
using classic_bpf::Dotted;

// A non-blocking UDP socket bound to a port of its own at one loopback address.
class SourceSocket
{
public:
	explicit SourceSocket(std::uint32_t address)
	{
		fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
		EXPECT_GE(fd, 0) << std::strerror(errno);
		sockaddr_in bound{};
		bound.sin_family = AF_INET;
		bound.sin_addr.s_addr = htonl(address);
		EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&bound), sizeof(bound)), 0) << std::strerror(errno);
		socklen_t length = sizeof(bound);
		getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
		endpoint = {address, ntohs(bound.sin_port)};
	}
	~SourceSocket() { close(fd); }
	SourceSocket(const SourceSocket &) = delete;
	SourceSocket &operator=(const SourceSocket &) = delete;

	// What GetAddress of the player's net channel says.
	std::string Text() const { return Dotted(endpoint.address) + ":" + std::to_string(endpoint.port); }
	bool Send(const LoopbackSocket &target, const std::string &payload) const
	{
		return sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&target.address),
				   target.length) == static_cast<ssize_t>(payload.size());
	}

	int fd = -1;
	PlayerEndpoint endpoint{};
};

// A mixed flood from 64 sources at 127.1.0.x: empty datagrams, A2S-shaped requests, split
// headers and random junk of 1 to 1400 bytes, in turn, as fast as one thread sends them. It
// stops when told, or by itself after 30 seconds.
class MixedFlood
{
public:
	explicit MixedFlood(const LoopbackSocket &target)
	{
		for (int i = 1; i <= 64; ++i)
			m_Sources.push_back(std::make_unique<SourceSocket>(Address(127, 1, 0, i)));
		m_Thread = std::thread([this, &target] {
			const std::string a2s("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25);
			const std::string split("\xFF\xFF\xFF\xFE", 4);
			std::minstd_rand random(26);
			std::uniform_int_distribution<size_t> junkLength(1, 1400);
			const std::string junk(1400, 'j');
			const auto deadline = Clock::now() + std::chrono::seconds(30);
			for (unsigned int n = 0; !m_bStop && Clock::now() < deadline; ++n)
			{
				const SourceSocket &source = *m_Sources[n % m_Sources.size()];
				switch (n / m_Sources.size() % 4)
				{
				case 0:
					source.Send(target, "");
					break;
				case 1:
					source.Send(target, a2s);
					break;
				case 2:
					source.Send(target, split);
					break;
				default:
					source.Send(target, junk.substr(0, junkLength(random)));
					break;
				}
			}
		});
	}
	~MixedFlood() { Stop(); }
	MixedFlood(const MixedFlood &) = delete;
	MixedFlood &operator=(const MixedFlood &) = delete;

	void Stop()
	{
		m_bStop = true;
		if (m_Thread.joinable())
			m_Thread.join();
	}

private:
	std::vector<std::unique_ptr<SourceSocket>> m_Sources;
	std::atomic<bool> m_bStop{false};
	std::thread m_Thread;
};

// What a socket's program admits, as the system shows it; nothing when it has none, or one
// that is not the shield's.
struct ProgramSeen
{
	int length = 0;
	bool ours = false;
	ShieldProgramShape shape{};
};

ProgramSeen ProgramOn(int fd)
{
	const Program program = FilterOn(fd);
	ProgramSeen seen;
	seen.length = static_cast<int>(program.size());
	seen.ours = seen.length != 0 && ReadShieldProgram(program.data(), seen.length, &seen.shape);
	return seen;
}

bool CarriesAttackProgram(int fd, int players)
{
	const ProgramSeen seen = ProgramOn(fd);
	return seen.ours && seen.shape.nOtherSample != 0 && seen.shape.nPlayers == players;
}

bool CarriesPlainProgram(int fd)
{
	const ProgramSeen seen = ProgramOn(fd);
	return seen.ours && seen.shape.nOtherSample == 0;
}

const char kAttackOn[] = "Quenchline: attack mode on, at ";
const char kAttackOff[] = "Quenchline: attack mode off; every datagram is treated alike again.\n";

size_t Occurrences(const std::string &text, const std::string &part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		++count;
	return count;
}

class AttackMode : public testing::Test
{
protected:
	void SetUp() override
	{
		g_OffenderRegistry.Clear();
		qln_enable.SetValue("1");
		qln_log.SetValue("0");
		qln_kernel.SetValue("1");
		qln_players.SetValue("1");
		g_pEngineServer = &m_Engine;
		g_pPlayerInfoManager = &m_Globals;
		m_Globals.globals.maxClients = 8;
		g_ServerPlugin.SetCommandClient(-1);
		RestartPlayerTracking();
		RestartAttackMode();
	}
	void TearDown() override
	{
		m_pFlood.reset();
		g_KernelShield.Release();
		RestartAttackMode();
		qln_players.SetValue("0");
		qln_kernel.SetValue("0");
		qln_enable.SetValue("1");
		g_pEngineServer = nullptr;
		g_pPlayerInfoManager = nullptr;
	}

	// Slot index (1 on) holds a client at address ("loopback" for a local one), or a bot
	// (null: no net channel).
	void SetSlot(int index, const char *pAddress) { m_Slots.Set(index, pAddress); }
	// A player with a socket of its own at 127.0.0.(10 + slot), in that slot.
	void ConnectPlayer(int index)
	{
		m_Players.push_back(std::make_unique<SourceSocket>(Address(127, 0, 0, 10 + index)));
		m_Received.emplace_back();
		m_Sent.push_back(0);
		SetSlot(index, m_Players.back()->Text().c_str());
	}

	// One receive of the engine on fd: a player's payload is its sequence number.
	int Receive(int fd)
	{
		char buffer[2048];
		sockaddr_storage from{};
		int fromLength = sizeof(from);
		const int result =
			FilterReceive(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
		if (result <= 0 || from.ss_family != AF_INET)
			return result;
		const sockaddr_in &sender = reinterpret_cast<const sockaddr_in &>(from);
		const PlayerEndpoint source{ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
		for (size_t i = 0; i < m_Players.size(); ++i)
		{
			if (m_Players[i] != nullptr && m_Players[i]->endpoint.address == source.address &&
				m_Players[i]->endpoint.port == source.port)
			{
				m_Received[i].push_back(std::stoi(std::string(buffer, static_cast<size_t>(result))));
				return result;
			}
		}
		++m_OtherReached;
		return result;
	}

	// One frame of the engine: a receive loop on each socket, the plugin's frame, and, while
	// the players play, each player's datagram of 60 bytes every 15 ms (66 a second).
	void Frame()
	{
		for (int fd : m_Sockets)
		{
			for (int i = 0; i < 100000 && Receive(fd) >= 0; ++i)
			{
			}
		}
		g_ServerPlugin.GameFrame(true);
		if (m_bPlaying && Clock::now() >= m_NextSend)
		{
			for (size_t i = 0; i < m_Players.size(); ++i)
			{
				if (m_Players[i] == nullptr)
					continue;
				std::string payload = std::to_string(m_Sent[i]);
				payload.resize(60, ' ');
				ASSERT_TRUE(m_Players[i]->Send(*m_pServer, payload)) << std::strerror(errno);
				++m_Sent[i];
			}
			m_NextSend += std::chrono::milliseconds(15);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// Frames until done, for some seconds at most; false when it never was.
	bool FramesUntil(const std::function<bool()> &done, std::chrono::seconds limit = std::chrono::seconds(8))
	{
		const auto deadline = Clock::now() + limit;
		while (!done())
		{
			if (Clock::now() > deadline)
				return false;
			Frame();
		}
		return true;
	}
	void FramesFor(std::chrono::milliseconds span)
	{
		const auto end = Clock::now() + span;
		while (Clock::now() < end)
			Frame();
	}
	void StartPlaying()
	{
		m_bPlaying = true;
		m_NextSend = Clock::now();
	}
	// Stops the players and receives what they sent.
	void StopPlaying()
	{
		m_bPlaying = false;
		FramesFor(std::chrono::milliseconds(200));
	}
	// Each player received every datagram it sent, once and in order.
	void ExpectNothingLost() const
	{
		for (size_t i = 0; i < m_Players.size(); ++i)
		{
			if (m_Players[i] == nullptr)
				continue;
			std::vector<int> expected(static_cast<size_t>(m_Sent[i]));
			for (int n = 0; n < m_Sent[i]; ++n)
				expected[static_cast<size_t>(n)] = n;
			EXPECT_EQ(m_Received[i], expected) << "player " << i << ": " << m_Received[i].size() << " of " << m_Sent[i];
		}
	}

	// The server socket, a flood on it, and frames until attack mode starts.
	void StartAttack()
	{
		m_pServer = std::make_unique<LoopbackSocket>(AF_INET);
		m_Sockets.push_back(m_pServer->fd);
		Frame();
		m_pFlood = std::make_unique<MixedFlood>(*m_pServer);
		ASSERT_TRUE(FramesUntil([&] { return m_Console.messages.find(kAttackOn) != std::string::npos; }))
			<< m_Console.messages;
	}

	std::string Status()
	{
		const std::string before = m_Console.messages;
		qln_status.Dispatch();
		const std::string status = m_Console.messages.substr(before.size());
		return status;
	}

	LinkedOver m_Filter{g_FilterLink, g_pfnTier0Receive};
	FakeEngineServer m_Engine;
	FakePlayerInfoManager m_Globals;
	ConsoleCapture m_Console;
	PlayerSlots m_Slots{m_Engine, m_Globals.globals};
	std::unique_ptr<LoopbackSocket> m_pServer;
	std::vector<int> m_Sockets;
	std::unique_ptr<MixedFlood> m_pFlood;
	std::vector<std::unique_ptr<SourceSocket>> m_Players;
	std::vector<std::vector<int>> m_Received;
	std::vector<int> m_Sent;
	bool m_bPlaying = false;
	Clock::time_point m_NextSend;
	int m_OtherReached = 0;
};

// Under a mixed flood, attack mode starts with one line; the players' datagrams then all
// arrive, the other datagrams that reach the engine stay within the budget, the status tells
// both, and an IPv6 socket keeps the plain program. Some seconds after the flood stops,
// attack mode ends with one line and the plain program is back.
TEST_F(AttackMode, MixedFloodLosesNoPlayersDatagramAndKeepsTheRestWithinTheBudget)
{
	for (int index = 1; index <= 4; ++index)
		ConnectPlayer(index);
	LoopbackSocket v6(AF_INET6);
	m_Sockets.push_back(v6.fd);
	StartAttack();
	// On as the line says so, not a receive loop later.
	ASSERT_TRUE(CarriesAttackProgram(m_pServer->fd, 4));
	// The first windows at the attack program tune M to the flood.
	FramesFor(std::chrono::milliseconds(600));

	const int otherBefore = m_OtherReached;
	const auto start = Clock::now();
	StartPlaying();
	FramesFor(std::chrono::seconds(2));
	const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	const int otherReached = m_OtherReached - otherBefore;
	const std::string status = Status();
	StopPlaying();
	ExpectNothingLost();
	EXPECT_GT(m_Sent[0], 100);
	EXPECT_LE(otherReached, static_cast<int>(SHIELD_OTHER_BUDGET_PER_SECOND * seconds)) << seconds << " s";
	EXPECT_NE(status.find("Attack mode on, since "), std::string::npos) << status;
	EXPECT_NE(status.find("; 4 players connected from an address.\n"), std::string::npos) << status;
	EXPECT_NE(status.find("Socket " + std::to_string(m_pServer->fd) +
				  ": the kernel filter passes whole the datagrams of 4 players, and 1 in "),
		std::string::npos)
		<< status;
	EXPECT_NE(status.find("Socket " + std::to_string(v6.fd) +
				  ": not IPv4; players are known by IPv4 address only, so the plain kernel filter stays.\n"),
		std::string::npos)
		<< status;
	EXPECT_TRUE(CarriesPlainProgram(v6.fd));

	m_pFlood->Stop();
	EXPECT_TRUE(FramesUntil([&] { return m_Console.messages.find(kAttackOff) != std::string::npos; },
		std::chrono::seconds(ATTACK_CALM_MS / 1000 + 5)));
	FramesFor(std::chrono::milliseconds(50));
	EXPECT_TRUE(CarriesPlainProgram(m_pServer->fd));
	EXPECT_EQ(Occurrences(m_Console.messages, kAttackOn), 1u) << m_Console.messages;
	EXPECT_EQ(Occurrences(m_Console.messages, kAttackOff), 1u) << m_Console.messages;
	EXPECT_EQ(m_Console.warnings, "");
}

// During an attack, a player who joins is in the program by the second frame after the
// plugin hears of it, and loses nothing from then on; one who leaves without a word is out of
// it within the list's refresh interval. A local client ("loopback") and a bot never are.
TEST_F(AttackMode, ProgramFollowsPlayersJoiningAndLeavingAndSkipsLoopbackAndBots)
{
	ConnectPlayer(1);
	SetSlot(2, "loopback");
	SetSlot(3, nullptr);
	ConnectPlayer(4);
	StartAttack();
	ASSERT_TRUE(FramesUntil([&] { return CarriesAttackProgram(m_pServer->fd, 2); }));

	ConnectPlayer(5);
	g_ServerPlugin.ClientActive(nullptr);
	Frame();
	Frame();
	EXPECT_TRUE(CarriesAttackProgram(m_pServer->fd, 3));
	StartPlaying();
	FramesFor(std::chrono::milliseconds(500));
	StopPlaying();
	ExpectNothingLost();

	// Slot 1's client times out: the engine tells the plugins nothing.
	m_Engine.netChannels[0] = nullptr;
	m_Players[0].reset();
	const auto left = Clock::now();
	EXPECT_TRUE(FramesUntil([&] { return CarriesAttackProgram(m_pServer->fd, 2); }));
	EXPECT_LE(Clock::now() - left, std::chrono::milliseconds(2 * PLAYER_REFRESH_INTERVAL_MS));
}

// A full server: every one of the engine's 255 slots a client from an address of its own. The
// attack program holds them all and is the longest the builder makes, well within 4096.
TEST_F(AttackMode, FullServersProgramHoldsEveryPlayer)
{
	m_Globals.globals.maxClients = MAX_PLAYER_SLOTS;
	for (int index = 1; index <= MAX_PLAYER_SLOTS; ++index)
		SetSlot(index, (Dotted(Address(127, 2, index / 200, 1 + index % 200)) + ":27005").c_str());
	StartAttack();
	ASSERT_TRUE(FramesUntil([&] { return CarriesAttackProgram(m_pServer->fd, MAX_PLAYER_SLOTS); }));
	EXPECT_EQ(ProgramOn(m_pServer->fd).length, SHIELD_MAX_PROGRAM_LENGTH);
}

enum Expected
{
	PLAIN_PROGRAM,
	NO_PROGRAM,
	ATTACK_PROGRAM
};

struct SwitchStep
{
	const char *what;
	std::function<void()> change;
	Expected expected;
	bool saysOff;  // the line that attack mode is off comes
	bool receives; // the engine still receives on the socket
};

// During an attack, qln_players 0 brings back exactly the plain program at the shield's N, with
// the line that attack mode is off and no attack lines in the status; qln_kernel 0, qln_enable 0
// and the plugin's unload each leave no program at all.
TEST_F(AttackMode, EverySwitchAndUnloadLeavesThePlainProgramOrNone)
{
	ConnectPlayer(1);
	StartAttack();
	const std::vector<SwitchStep> steps = {
		{"qln_players 0", [] { qln_players.SetValue("0"); }, PLAIN_PROGRAM, true, true},
		{"qln_players 1", [] { qln_players.SetValue("1"); }, ATTACK_PROGRAM, false, true},
		{"qln_kernel 0", [] { qln_kernel.SetValue("0"); }, NO_PROGRAM, true, true},
		{"qln_kernel 1", [] { qln_kernel.SetValue("1"); }, ATTACK_PROGRAM, false, true},
		{"qln_enable 0", [] { qln_enable.SetValue("0"); }, NO_PROGRAM, true, true},
		{"qln_enable 1", [] { qln_enable.SetValue("1"); }, ATTACK_PROGRAM, false, true},
		// What the plugin's unload does to the shield and attack mode; nothing is received after.
		{"unload",
			[] {
				g_KernelShield.Release();
				RestartAttackMode();
			},
			NO_PROGRAM, false, false},
	};
	ASSERT_TRUE(FramesUntil([&] { return CarriesAttackProgram(m_pServer->fd, 1); }));
	for (const SwitchStep &step : steps)
	{
		const size_t offBefore = Occurrences(m_Console.messages, kAttackOff);
		step.change();
		if (step.expected == NO_PROGRAM)
		{
			if (step.receives)
				Frame();
			EXPECT_EQ(ProgramOn(m_pServer->fd).length, 0) << step.what;
		}
		else if (step.expected == PLAIN_PROGRAM)
		{
			EXPECT_TRUE(FramesUntil([&] { return CarriesPlainProgram(m_pServer->fd); })) << step.what;
			Program plain(SHIELD_PROGRAM_LENGTH);
			BuildShieldProgram(SampleOn(m_pServer->fd), plain.data());
			EXPECT_TRUE(SameProgram(FilterOn(m_pServer->fd), plain)) << step.what;
			EXPECT_EQ(Status().find("Attack mode"), std::string::npos) << step.what;
		}
		else
		{
			EXPECT_TRUE(FramesUntil([&] { return CarriesAttackProgram(m_pServer->fd, 1); })) << step.what;
		}
		EXPECT_EQ(Occurrences(m_Console.messages, kAttackOff), offBefore + (step.saysOff ? 1 : 0)) << step.what;
	}
	EXPECT_EQ(m_Console.warnings, "");
}

// A normal server: four players playing, queries from 500 addresses at 100 a second and a
// trickle of empty datagrams, for two seconds: attack mode never starts.
TEST_F(AttackMode, NormalTrafficNeverStartsIt)
{
	for (int index = 1; index <= 4; ++index)
		ConnectPlayer(index);
	m_pServer = std::make_unique<LoopbackSocket>(AF_INET);
	m_Sockets.push_back(m_pServer->fd);
	std::vector<std::unique_ptr<SourceSocket>> askers;
	for (int i = 0; i < 500; ++i)
		askers.push_back(std::make_unique<SourceSocket>(Address(127, 3, i / 250, 1 + i % 250)));
	const std::string a2s("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25);
	StartPlaying();
	const auto start = Clock::now();
	for (int sent = 0; Clock::now() - start < std::chrono::seconds(2);)
	{
		const int due = static_cast<int>(std::chrono::duration<double>(Clock::now() - start).count() * 100);
		for (; sent < due; ++sent)
		{
			askers[static_cast<size_t>(sent) % askers.size()]->Send(*m_pServer, sent % 10 == 0 ? "" : a2s);
		}
		Frame();
	}
	StopPlaying();
	ExpectNothingLost();
	EXPECT_EQ(m_Console.messages.find(kAttackOn), std::string::npos) << m_Console.messages;
	EXPECT_TRUE(CarriesPlainProgram(m_pServer->fd));
	EXPECT_NE(Status().find("Attack mode off; 4 players connected from an address.\n"), std::string::npos);
}
} // namespace
