// A digest of the payloads a flood sent and the engine received, so that a run can show that
// none was lost or altered: the sum, modulo 2^64, of each datagram's FNV-1a-32 hash.
#pragma once

#include <cstddef>
#include <cstdint>

namespace udp
{
inline std::uint32_t PayloadHash(const void *data, std::size_t size)
{
	std::uint32_t hash = 2166136261u;
	const auto *bytes = static_cast<const unsigned char *>(data);
	for (std::size_t i = 0; i < size; ++i)
		hash = (hash ^ bytes[i]) * 16777619u;
	return hash;
}

// Adding is order-free, as datagrams from many sources arrive in any order.
class PayloadDigest
{
public:
	void Add(const void *data, std::size_t size) { m_sum += PayloadHash(data, size); }
	std::uint64_t Value() const { return m_sum; }
	void Reset() { m_sum = 0; }

private:
	std::uint64_t m_sum = 0;
};
} // namespace udp
