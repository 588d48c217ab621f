#include "clients.h"

#include <algorithm>

#include "console.h"
#include "plugin_host.h"
#include "udp_socket.h"
#include "whole_number.h"

namespace testbed
{
namespace
{
struct ParsedEndpoint
{
	std::uint32_t address;
	std::uint16_t port;
};

// "a.b.c.d:port", the form a net channel gives.
std::optional<ParsedEndpoint> ParseEndpoint(const std::string &text)
{
	const size_t colon = text.find(':');
	if (colon == std::string::npos)
		return std::nullopt;
	const std::optional<std::uint32_t> address = udp::ParseAddress(text.substr(0, colon));
	const std::optional<int> port = basics::ParseWholeNumber<int>(std::string_view(text).substr(colon + 1), 1, 65535);
	if (!address || !port)
		return std::nullopt;
	return ParsedEndpoint{*address, static_cast<std::uint16_t>(*port)};
}
} // namespace

Clients::Clients(int maxPlayers) : m_slots(static_cast<size_t>(maxPlayers)), m_edicts(static_cast<size_t>(maxPlayers))
{
	for (size_t i = 0; i < m_edicts.size(); ++i)
		m_edicts[i].index = static_cast<int>(i) + 1;
}

int Clients::Connected() const
{
	return static_cast<int>(
		std::count_if(m_slots.begin(), m_slots.end(), [](const Slot &slot) { return slot.kind != Kind::Empty; }));
}

INetChannelInfo *Clients::NetChannel(int index)
{
	if (index < 1 || index > MaxPlayers() || !At(index).channel)
		return nullptr;
	return &*At(index).channel;
}

edict_t *Clients::Edict(int index)
{
	if (index < 1 || index > MaxPlayers())
		return nullptr;
	return reinterpret_cast<edict_t *>(&m_edicts[static_cast<size_t>(index - 1)]);
}

int Clients::IndexOf(const edict_t *pEdict) const
{
	// Any pointer a plugin hands back is compared as a number: only one of ours is read.
	const auto at = reinterpret_cast<std::uintptr_t>(pEdict);
	const auto first = reinterpret_cast<std::uintptr_t>(m_edicts.data());
	if (m_edicts.empty() || at < first || (at - first) % sizeof(EdictStandIn) != 0 ||
		(at - first) / sizeof(EdictStandIn) >= m_edicts.size())
		return 0;
	return m_edicts[(at - first) / sizeof(EdictStandIn)].index;
}

bool Clients::IsClientEndpoint(std::uint32_t address, std::uint16_t port) const
{
	const std::uint64_t key = EndpointKey(address, port);
	return std::find(m_endpoints.begin(), m_endpoints.end(), key) != m_endpoints.end();
}

int Clients::FreeIndex() const
{
	for (size_t i = 0; i < m_slots.size(); ++i)
	{
		if (m_slots[i].kind == Kind::Empty)
			return static_cast<int>(i) + 1;
	}
	return 0;
}

void Clients::Connect(const std::string &address, const std::string &name)
{
	const bool loopback = address == "loopback";
	const std::optional<ParsedEndpoint> endpoint = loopback ? std::nullopt : ParseEndpoint(address);
	if (!loopback && !endpoint)
	{
		PrintError(
			"client_connect: \"" + address + "\" is neither ADDRESS:PORT (such as 127.0.0.5:27005) nor loopback\n");
		return;
	}
	const int index = FreeIndex();
	if (index == 0)
	{
		PrintError("client_connect: the server is full (" + std::to_string(MaxPlayers()) + " players)\n");
		return;
	}
	const std::string clientName = name.empty() ? "player" + std::to_string(index) : name;
	// The engine has the client's channel before it asks the plugins: they may look it up.
	Slot &slot = At(index);
	slot.kind = loopback ? Kind::Loopback : Kind::Networked;
	slot.channel.emplace(address);
	std::string reject;
	if (m_pPlugins != nullptr && !m_pPlugins->ClientConnect(Edict(index), clientName, address, reject))
	{
		slot = Slot{};
		PrintError("client_connect: a plugin refused " + address + (reject.empty() ? "" : ": " + reject) + "\n");
		return;
	}
	if (endpoint)
	{
		slot.endpoint = EndpointKey(endpoint->address, endpoint->port);
		m_endpoints.push_back(slot.endpoint);
	}
	if (m_pPlugins != nullptr)
	{
		m_pPlugins->ClientPutInServer(Edict(index), clientName);
		m_pPlugins->ClientActive(Edict(index));
	}
	Print("Client " + std::to_string(index) + " connected: \"" + clientName + "\" from " + address + "\n");
}

void Clients::ConnectBot(const std::string &name)
{
	const int index = FreeIndex();
	if (index == 0)
	{
		PrintError("client_bot: the server is full (" + std::to_string(MaxPlayers()) + " players)\n");
		return;
	}
	const std::string botName = name.empty() ? "bot" + std::to_string(index) : name;
	At(index).kind = Kind::Bot;
	// A bot is made by the server, not connected over the network: no connect call.
	if (m_pPlugins != nullptr)
	{
		m_pPlugins->ClientPutInServer(Edict(index), botName);
		m_pPlugins->ClientActive(Edict(index));
	}
	Print("Client " + std::to_string(index) + " connected: \"" + botName + "\", a bot\n");
}

void Clients::Disconnect(int index)
{
	// The plugins are told while the client still holds its slot and channel, as the
	// engine does; it is gone only after.
	if (m_pPlugins != nullptr)
		m_pPlugins->ClientDisconnect(Edict(index));
	Slot &slot = At(index);
	if (slot.kind == Kind::Networked)
		m_endpoints.erase(std::find(m_endpoints.begin(), m_endpoints.end(), slot.endpoint));
	slot = Slot{};
	Print("Client " + std::to_string(index) + " disconnected\n");
}

void Clients::AddCommands(Console &console)
{
	console.AddCommand("client_connect", [this](const Command &command) {
		if (command.ArgCount() < 1 || command.ArgCount() > 2)
			PrintError("usage: client_connect ADDRESS:PORT|loopback [NAME]\n");
		else
			Connect(command.argv[1], command.ArgCount() == 2 ? command.argv[2] : "");
	});
	console.AddCommand("client_bot", [this](const Command &command) {
		if (command.ArgCount() > 1)
			PrintError("usage: client_bot [NAME]\n");
		else
			ConnectBot(command.ArgCount() == 1 ? command.argv[1] : "");
	});
	console.AddCommand("client_disconnect", [this](const Command &command) {
		if (command.ArgCount() != 1)
		{
			PrintError("usage: client_disconnect INDEX\n");
			return;
		}
		const std::optional<int> index = basics::ParseWholeNumber<int>(command.argv[1], 1, MaxPlayers());
		if (!index || At(*index).kind == Kind::Empty)
		{
			PrintError("client_disconnect: no client has index \"" + command.argv[1] + "\"\n");
			return;
		}
		Disconnect(*index);
	});
}
} // namespace testbed
