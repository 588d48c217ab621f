// The senders a script draws from: a handful of look-alike addresses for repeats, or
// hundreds to thousands laid out in a pattern, enough to fill a registry of 2048.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "choices.h"

// The four address bytes as they lie in the sender record, network order.
struct SenderAddress
{
	unsigned char bytes[4];

	// The bytes read as one value in memory order, as the sender record holds them.
	uint32_t Value() const
	{
		uint32_t value;
		std::memcpy(&value, bytes, sizeof(value));
		return value;
	}
};

class SenderPool
{
public:
	// With fillsCap, always more senders than the registry's cap.
	explicit SenderPool(Choices &choices, bool fillsCap = false)
	{
		switch (fillsCap ? 3 : choices.Below(4))
		{
		case 0:
		case 1:
			MakeLookAlikes(choices);
			break;
		case 2:
			MakePattern(choices, choices.Between(9, 400));
			break;
		default:
			MakePattern(choices, choices.Between(MAX_SENDERS_KEPT + 1, MAX_SENDERS_KEPT + 1000));
			break;
		}
		for (const SenderAddress &address : m_Addresses)
		{
			m_Dotted.push_back(std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
				std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]));
		}
	}

	const std::vector<SenderAddress> &Addresses() const { return m_Addresses; }
	// Dotted text of an address of the pool, made once.
	const std::string &Dotted(const SenderAddress &address) const
	{
		return m_Dotted[static_cast<size_t>(&address - m_Addresses.data())];
	}

	// Mostly any sender of the pool or the one just drawn again; sometimes the next in
	// pool order, which reaches senders not seen yet.
	const SenderAddress &Draw(Choices &choices)
	{
		switch (choices.Below(4))
		{
		case 0:
			return Walk();
		case 1:
			return m_Addresses[m_nLast];
		default:
			m_nLast = choices.Below(static_cast<uint32_t>(m_Addresses.size()));
			return m_Addresses[m_nLast];
		}
	}

	// The next sender in pool order, wrapping round at the end.
	const SenderAddress &Walk()
	{
		m_nLast = m_nCursor;
		m_nCursor = (m_nCursor + 1) % m_Addresses.size();
		return m_Addresses[m_nLast];
	}

private:
	// The registry's cap: the large pools go beyond it.
	static constexpr int MAX_SENDERS_KEPT = 2048;

	// Byte orders of one another, neighbours and the extremes.
	void MakeLookAlikes(Choices &choices)
	{
		std::vector<SenderAddress> all = {{{1, 2, 3, 4}}, {{4, 3, 2, 1}}, {{2, 1, 4, 3}}, {{1, 2, 3, 5}},
			{{0, 0, 0, 0}}, {{255, 255, 255, 255}}, {{10, 0, 0, 1}}, {{10, 0, 0, 2}}, {{128, 0, 0, 0}},
			{{0, 0, 0, 128}}, {{192, 0, 2, 7}}, {{127, 0, 0, 1}}};
		const int count = choices.Between(1, 8);
		for (int i = 0; i < count; ++i)
		{
			std::swap(all[static_cast<size_t>(i)],
				all[static_cast<size_t>(choices.Between(i, static_cast<int>(all.size()) - 1))]);
			m_Addresses.push_back(all[static_cast<size_t>(i)]);
		}
	}

	// base + i * stride, written most significant byte first; every stride keeps the
	// addresses of a pool apart.
	void MakePattern(Choices &choices, int count)
	{
		static const uint32_t kStrides[] = {1, 0x100, 0x10000, 0x10101, 0x9E3779B1u};
		const uint32_t stride = count <= 0x100 && choices.OneIn(4) ? 0x1000000u : choices.Pick(kStrides);
		const uint32_t base = choices.Below(0xFFFFFFFFu);
		for (int i = 0; i < count; ++i)
		{
			const uint32_t v = base + static_cast<uint32_t>(i) * stride;
			m_Addresses.push_back({{static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
				static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}});
		}
	}

	std::vector<SenderAddress> m_Addresses;
	std::vector<std::string> m_Dotted;
	size_t m_nCursor = 0;
	size_t m_nLast = 0;
};
