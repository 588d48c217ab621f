// The engine's clients: slots 1 to -maxplayers, filled by client_connect and client_bot and
// emptied by client_disconnect. Each networked client has a net channel that gives its
// address; a loopback client's gives "loopback"; a bot has none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client_net_channel.h"
#include "edict.h"

namespace testbed
{
class Console;
class ServerPluginHost;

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
