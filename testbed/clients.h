// The engine's clients: slots 1 to -maxplayers, filled by client_connect and client_bot and
// emptied by client_disconnect. Each networked client has a net channel that gives its
// address; a loopback client's gives "loopback"; a bot has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "edict.h"
#include "inetchannelinfo.h"

namespace testbed
{
class Console;
class ServerPluginHost;

// The channel of one client, as the engine answers GetPlayerNetInfo: its address, and
// nothing measured (the testbed keeps no traffic per channel).
class ClientNetChannel : public INetChannelInfo
{
public:
	explicit ClientNetChannel(std::string address) : m_address(std::move(address)) {}

	const char *SDK_THISCALL GetName() const override { return m_address.c_str(); }
	const char *SDK_THISCALL GetAddress() const override { return m_address.c_str(); }
	float SDK_THISCALL GetTime() const override { return 0; }
	float SDK_THISCALL GetTimeConnected() const override { return 0; }
	int SDK_THISCALL GetBufferSize() const override { return 0; }
	int SDK_THISCALL GetDataRate() const override { return 0; }
	bool SDK_THISCALL IsLoopback() const override { return m_address == "loopback"; }
	bool SDK_THISCALL IsTimingOut() const override { return false; }
	bool SDK_THISCALL IsPlayback() const override { return false; }
	float SDK_THISCALL GetLatency(int) const override { return 0; }
	float SDK_THISCALL GetAvgLatency(int) const override { return 0; }
	float SDK_THISCALL GetAvgLoss(int) const override { return 0; }
	float SDK_THISCALL GetAvgChoke(int) const override { return 0; }
	float SDK_THISCALL GetAvgData(int) const override { return 0; }
	float SDK_THISCALL GetAvgPackets(int) const override { return 0; }
	int SDK_THISCALL GetTotalData(int) const override { return 0; }
	int SDK_THISCALL GetSequenceNr(int) const override { return 0; }
	bool SDK_THISCALL IsValidPacket(int, int) const override { return false; }
	float SDK_THISCALL GetPacketTime(int, int) const override { return 0; }
	int SDK_THISCALL GetPacketBytes(int, int, int) const override { return 0; }
	bool SDK_THISCALL GetStreamProgress(int, int *, int *) const override { return false; }
	float SDK_THISCALL GetTimeSinceLastReceived() const override { return 0; }

private:
	std::string m_address;
};

class Clients
{
public:
	explicit Clients(int maxPlayers);

	// The plugins told of every connect and disconnect; set before the first command.
	void AttachPlugins(ServerPluginHost *pPlugins) { m_pPlugins = pPlugins; }

	int MaxPlayers() const { return static_cast<int>(m_slots.size()); }
	int Connected() const;
	// GetPlayerNetInfo: null for an index out of range, an empty slot and a bot.
	INetChannelInfo *NetChannel(int index);
	// The edict of client index (1 to MaxPlayers), or null.
	edict_t *Edict(int index);
	// The client index of an edict Edict gave out, or 0.
	int IndexOf(const edict_t *pEdict) const;
	// Whether a datagram from address:port (host byte order) comes from a networked client;
	// the first question is cheap enough for every receive.
	bool AnyNetworked() const { return !m_endpoints.empty(); }
	bool IsClientEndpoint(std::uint32_t address, std::uint16_t port) const;

	// client_connect ADDRESS:PORT|loopback [NAME], client_bot [NAME], client_disconnect INDEX
	void AddCommands(Console &console);

private:
	enum class Kind
	{
		Empty,
		Networked, // has a channel with an address:port
		Loopback,  // has a channel whose address is "loopback"
		Bot,       // has no channel
	};
	struct Slot
	{
		Kind kind = Kind::Empty;
		std::optional<ClientNetChannel> channel;
		std::uint64_t endpoint = 0; // of a networked client, as EndpointKey gives it
	};
	// Stands for the engine's entity of a client; plugins only pass its address back.
	struct EdictStandIn
	{
		int index;
	};

	static std::uint64_t EndpointKey(std::uint32_t address, std::uint16_t port)
	{
		return (static_cast<std::uint64_t>(address) << 16) | port;
	}
	// The lowest free index, or 0 when the server is full.
	int FreeIndex() const;
	void Connect(const std::string &address, const std::string &name);
	void ConnectBot(const std::string &name);
	void Disconnect(int index);
	Slot &At(int index) { return m_slots[static_cast<size_t>(index - 1)]; }

	std::vector<Slot> m_slots;
	std::vector<EdictStandIn> m_edicts;
	std::vector<std::uint64_t> m_endpoints; // of the networked clients, for the receive loop
	ServerPluginHost *m_pPlugins = nullptr;
};
} // namespace testbed
