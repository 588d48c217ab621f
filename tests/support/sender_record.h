// IPv4 addresses as the plugin keeps them: the four bytes in network order, as they lie in
// the sender address record, read as one 32-bit value.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

inline unsigned int Ip(const std::string &dotted)
{
	unsigned int a = 0, b = 0, c = 0, d = 0;
	std::sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
	const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
		static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
	unsigned int ip;
	std::memcpy(&ip, bytes, sizeof(ip));
	return ip;
}

inline std::string Dotted(unsigned int ip)
{
	unsigned char bytes[4];
	std::memcpy(bytes, &ip, sizeof(bytes));
	return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
		std::to_string(bytes[3]);
}

// Address record layout of the socket library for IPv4: family, port in network order,
// the four address bytes, padding.
struct SenderRecord
{
	alignas(4) unsigned char bytes[16] = {};

	void Set(const std::string &dotted, unsigned short port)
	{
		const unsigned int ip = Ip(dotted);
		unsigned char address[4];
		std::memcpy(address, &ip, sizeof(address));
		Set(address, port);
	}
	void Set(const unsigned char (&address)[4], unsigned short port)
	{
		std::memset(bytes, 0, sizeof(bytes));
		bytes[0] = 2; // AF_INET, little-endian on both targets
		bytes[2] = static_cast<unsigned char>(port >> 8);
		bytes[3] = static_cast<unsigned char>(port & 0xFF);
		std::memcpy(bytes + 4, address, sizeof(address));
	}
	std::string Address() const
	{
		unsigned int ip;
		std::memcpy(&ip, bytes + 4, sizeof(ip));
		return Dotted(ip);
	}
	unsigned short Port() const { return static_cast<unsigned short>(bytes[2] << 8 | bytes[3]); }
	struct sockaddr *Pointer() { return reinterpret_cast<struct sockaddr *>(bytes); }
};
