// What flood puts into each datagram. The default is the counted payload (each starts with
// its datagram's number, so that one altered or swapped on the way shows); the junk kinds
// stand for what floods against game servers carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flood
{
struct Options;

enum class Junk
{
	None,        // --payload BYTES: counted payloads, or empty datagrams at 0
	Random,      // random bytes, each datagram of a random length in the range
	A2sInfo,     // the server-info query: FF FF FF FF 54 "Source Engine Query" and its 0
	SplitHeader, // a split-packet header FF FF FF FE, then random bytes up to a random length
};

// The fixed part of an A2S_INFO request, 25 bytes with its terminating zero.
constexpr std::string_view kA2sInfoRequest{"\xFF\xFF\xFF\xFFTSource Engine Query\0", 25};
constexpr std::string_view kSplitPacketHeader{"\xFF\xFF\xFF\xFE", 4};

// A small generator of its own, so that a run's junk is the same from one run to the next.
class JunkRandom
{
public:
	std::uint32_t Next();
	// A length from min to max, both included.
	int Length(int min, int max);

private:
	std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

// What a run sends, for its summary: "empty datagrams", "datagrams of 60 bytes", ...
std::string PayloadDescription(const Options &options);

// The payload of each datagram of a run, from the options. A payload made per datagram
// (counted, split header) is written into the buffer given; random junk is a window of the
// maker's own random bytes and a server-info query is the constant, so neither is copied.
// A payload stays valid while the maker lives and its buffer is not used again, so that a
// batch can hold one buffer per datagram.
class PayloadMaker
{
public:
	explicit PayloadMaker(const Options &options);
	std::string_view Next(std::uint64_t number, std::vector<char> &buffer);
	// Into the maker's one buffer: valid until the next call.
	std::string_view Next(std::uint64_t number) { return Next(number, m_buffer); }

private:
	Junk m_junk;
	int m_payload;
	int m_minLength;
	int m_maxLength;
	JunkRandom m_random;
	std::vector<char> m_randomBytes;
	std::vector<char> m_buffer;
};
} // namespace flood
