// Where a random script's decisions come from: a seeded generator in the test suite, or
// the bytes of a fuzz input. The scripts ask the same questions either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

class Choices
{
public:
	virtual ~Choices() = default;

	// A number from 0 to n - 1; n is at least 1.
	virtual uint32_t Below(uint32_t n) = 0;
	// Whether the source has run dry: a fuzz input's script ends there.
	virtual bool Exhausted() const = 0;

	bool OneIn(uint32_t n) { return Below(n) == 0; }
	// A number from low to high, both included.
	int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<uint32_t>(high - low) + 1u)); }
	template <typename T, size_t N> const T &Pick(const T (&items)[N]) { return items[Below(N)]; }
};

// The raw output of mt19937 is the same on every standard library, which the
// distributions are not: a seed replays the same script on both builds.
class SeededChoices : public Choices
{
public:
	explicit SeededChoices(uint32_t seed) : m_Engine(seed) {}
	uint32_t Below(uint32_t n) override { return static_cast<uint32_t>(m_Engine() % n); }
	bool Exhausted() const override { return false; }

private:
	std::mt19937 m_Engine;
};

// Each answer takes as few bytes as its range needs; past the end every answer is 0.
class ByteChoices : public Choices
{
public:
	ByteChoices(const uint8_t *pData, size_t size) : m_pData(pData), m_nSize(size) {}

	uint32_t Below(uint32_t n) override
	{
		if (n <= 1)
			return 0;
		const int bytes = n <= 0x100u ? 1 : n <= 0x10000u ? 2 : 4;
		uint32_t value = 0;
		for (int i = 0; i < bytes; ++i)
		{
			if (m_nNext >= m_nSize)
			{
				m_bExhausted = true;
				return 0;
			}
			value = value << 8 | m_pData[m_nNext++];
		}
		return value % n;
	}
	bool Exhausted() const override { return m_bExhausted; }

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nNext = 0;
	bool m_bExhausted = false;
};
