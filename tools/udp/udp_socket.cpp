/*
 * Moves and closes Socket handles, with -1 marking a moved-from object, and converts IPv4
 * addresses between dotted text and host-order numbers.
 */
#include <charconv>

#include "udp_socket.h"

namespace udp
{
Socket::Socket(Socket &&other) noexcept : m_handle(other.m_handle), m_local(other.m_local)
{
	other.m_handle = -1;
}

Socket &Socket::operator=(Socket &&other) noexcept
{
	if (this != &other)
	{
		Close();
		m_handle = other.m_handle;
		m_local = other.m_local;
		other.m_handle = -1;
	}
	return *this;
}

Socket::~Socket()
{
	Close();
}

std::string FormatAddress(std::uint32_t address)
{
	return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
		std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::uint32_t> ParseAddress(const std::string &text)
{
	std::uint32_t address = 0;
	const char *p = text.data();
	const char *end = text.data() + text.size();
	for (int part = 0; part < 4; ++part)
	{
		// Being unsigned, the part may not carry a minus sign; from_chars skips no blanks either.
		unsigned value = 0;
		auto [next, ec] = std::from_chars(p, end, value);
		if (ec != std::errc() || next == p || value > 255)
			return std::nullopt;
		address = (address << 8) | value;
		p = next;
		if (part < 3)
		{
			if (p == end || *p != '.')
				return std::nullopt;
			++p;
		}
	}
	if (p != end)
		return std::nullopt;
	return address;
}
} // namespace udp
