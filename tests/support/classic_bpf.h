// A small classic-BPF interpreter for socket-filter programs, as the kernel runs them on a
// UDP socket: the packet data begins at the UDP header, the IP header is reached through
// SKF_NET_OFF, and SKF_AD_RANDOM gives a number the test chooses. A load out of bounds or an
// instruction it does not know ends the program with 0 (drop), as the kernel would refuse or
// drop; it also reports that, so that a test sees the difference.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace classic_bpf
{
// An IPv4 address in host order, as Datagram and the player list hold it.
constexpr std::uint32_t Address(int a, int b, int c, int d)
{
	return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
		static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// Its dotted text.
inline std::string Dotted(std::uint32_t address)
{
	return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
		std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

struct Datagram
{
	std::uint32_t sourceAddress; // host order
	std::uint16_t sourcePort;
	std::string payload;
	// The UDP header's length field, where a test forges one; else 8 and the payload's.
	std::optional<std::uint16_t> udpLength = std::nullopt;
};

struct Outcome
{
	std::uint32_t result = 0; // bytes kept: 0 drops the datagram
	int executed = 0;         // instructions run
	std::string fault;        // empty unless the program did something the kernel would not
};

class Packet
{
public:
	explicit Packet(const Datagram &datagram)
	{
		m_ip.assign(20, 0);
		m_ip[0] = 0x45; // version 4, header of 5 words
		m_ip[9] = 17;   // UDP
		PutWord(m_ip, 12, datagram.sourceAddress);
		PutWord(m_ip, 16, 0x7F000001u);
		const std::uint16_t length =
			datagram.udpLength.value_or(static_cast<std::uint16_t>(8 + datagram.payload.size()));
		m_udp = {static_cast<unsigned char>(datagram.sourcePort >> 8), static_cast<unsigned char>(datagram.sourcePort),
			0x69, 0x87, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), 0, 0};
		m_udp.insert(m_udp.end(), datagram.payload.begin(), datagram.payload.end());
	}

	// Bytes [offset, offset + size) as a classic-BPF load sees them, or nothing out of bounds.
	std::optional<std::uint32_t> Load(std::int32_t offset, int size) const
	{
		const std::vector<unsigned char> *pBytes = &m_udp;
		std::int64_t at = offset;
		if (offset >= SKF_NET_OFF && offset < SKF_AD_OFF)
		{
			pBytes = &m_ip;
			at = static_cast<std::int64_t>(offset) - SKF_NET_OFF;
		}
		else if (offset < 0)
			return std::nullopt;
		if (at + size > static_cast<std::int64_t>(pBytes->size()))
			return std::nullopt;
		std::uint32_t value = 0;
		for (int i = 0; i < size; ++i)
			value = (value << 8) | (*pBytes)[static_cast<size_t>(at) + static_cast<size_t>(i)];
		return value;
	}
	std::uint32_t Length() const { return static_cast<std::uint32_t>(m_udp.size()); }

private:
	static void PutWord(std::vector<unsigned char> &bytes, size_t at, std::uint32_t value)
	{
		for (int i = 0; i < 4; ++i)
			bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
	}

	std::vector<unsigned char> m_ip;
	std::vector<unsigned char> m_udp;
};

inline Outcome Run(const std::vector<sock_filter> &program, const Datagram &datagram, std::uint32_t random = 0)
{
	const Packet packet(datagram);
	Outcome outcome;
	std::uint32_t a = 0, x = 0;
	std::uint32_t memory[BPF_MEMWORDS] = {};
	auto fault = [&](const std::string &what) {
		outcome.fault = what;
		outcome.result = 0;
		return outcome;
	};
	for (size_t pc = 0; pc < program.size(); ++pc)
	{
		const sock_filter &in = program[pc];
		++outcome.executed;
		const int size = BPF_SIZE(in.code) == BPF_W ? 4 : BPF_SIZE(in.code) == BPF_H ? 2 : 1;
		switch (BPF_CLASS(in.code))
		{
		case BPF_LD:
			if (BPF_MODE(in.code) == BPF_ABS && static_cast<std::int32_t>(in.k) == SKF_AD_OFF + SKF_AD_RANDOM)
				a = random;
			else if (BPF_MODE(in.code) == BPF_ABS)
			{
				const std::optional<std::uint32_t> value = packet.Load(static_cast<std::int32_t>(in.k), size);
				if (!value)
					return fault("load out of bounds at " + std::to_string(static_cast<std::int32_t>(in.k)));
				a = *value;
			}
			else if (BPF_MODE(in.code) == BPF_IMM)
				a = in.k;
			else if (BPF_MODE(in.code) == BPF_MEM && in.k < BPF_MEMWORDS)
				a = memory[in.k];
			else if (BPF_MODE(in.code) == BPF_LEN)
				a = packet.Length();
			else
				return fault("unknown load");
			break;
		case BPF_LDX:
			if (BPF_MODE(in.code) == BPF_IMM)
				x = in.k;
			else if (BPF_MODE(in.code) == BPF_MEM && in.k < BPF_MEMWORDS)
				x = memory[in.k];
			else
				return fault("unknown index load");
			break;
		case BPF_ST:
			memory[in.k % BPF_MEMWORDS] = a;
			break;
		case BPF_STX:
			memory[in.k % BPF_MEMWORDS] = x;
			break;
		case BPF_ALU:
		{
			const std::uint32_t operand = BPF_SRC(in.code) == BPF_X ? x : in.k;
			switch (BPF_OP(in.code))
			{
			case BPF_ADD:
				a += operand;
				break;
			case BPF_SUB:
				a -= operand;
				break;
			case BPF_AND:
				a &= operand;
				break;
			case BPF_OR:
				a |= operand;
				break;
			case BPF_RSH:
				a = operand < 32 ? a >> operand : 0;
				break;
			case BPF_LSH:
				a = operand < 32 ? a << operand : 0;
				break;
			default:
				return fault("unknown arithmetic");
			}
			break;
		}
		case BPF_JMP:
		{
			if (BPF_OP(in.code) == BPF_JA)
			{
				pc += in.k;
				break;
			}
			const std::uint32_t operand = BPF_SRC(in.code) == BPF_X ? x : in.k;
			bool taken = false;
			switch (BPF_OP(in.code))
			{
			case BPF_JEQ:
				taken = a == operand;
				break;
			case BPF_JGT:
				taken = a > operand;
				break;
			case BPF_JGE:
				taken = a >= operand;
				break;
			case BPF_JSET:
				taken = (a & operand) != 0;
				break;
			default:
				return fault("unknown jump");
			}
			pc += taken ? in.jt : in.jf;
			break;
		}
		case BPF_RET:
			outcome.result = BPF_RVAL(in.code) == BPF_A ? a : in.k;
			return outcome;
		case BPF_MISC:
			if (BPF_MISCOP(in.code) == BPF_TAX)
				x = a;
			else
				a = x;
			break;
		default:
			return fault("unknown class");
		}
	}
	return fault("ran past the end");
}
} // namespace classic_bpf
