#include "payload_kinds.h"

#include <algorithm>
#include <cstring>

#include "flood_options.h"

namespace flood
{
std::uint32_t JunkRandom::Next()
{
	// xorshift64*: fast, and plenty for bytes nobody decodes.
	m_state ^= m_state >> 12;
	m_state ^= m_state << 25;
	m_state ^= m_state >> 27;
	return static_cast<std::uint32_t>((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

int JunkRandom::Length(int min, int max)
{
	return min + static_cast<int>(Next() % static_cast<std::uint32_t>(max - min + 1));
}

namespace
{
void FillRandom(JunkRandom &random, char *pBegin, char *pEnd)
{
	for (char *p = pBegin; p < pEnd; ++p)
		*p = static_cast<char>(random.Next() & 0xFF);
}
} // namespace

std::string_view BuildCounted(std::uint64_t number, int length, std::vector<char> &out)
{
	if (out.size() != static_cast<size_t>(length))
		out.assign(static_cast<size_t>(length), 'x');
	// An empty datagram has no buffer to write into.
	if (!out.empty())
		std::memcpy(out.data(), &number, std::min(out.size(), sizeof(number)));
	return {out.data(), out.size()};
}

std::string_view BuildRandomJunk(JunkRandom &random, int minLength, int maxLength, std::vector<char> &out)
{
	out.resize(static_cast<size_t>(random.Length(minLength, maxLength)));
	FillRandom(random, out.data(), out.data() + out.size());
	return {out.data(), out.size()};
}

std::string_view BuildA2sInfo(std::vector<char> &out)
{
	out.assign(kA2sInfoRequest.begin(), kA2sInfoRequest.end());
	return {out.data(), out.size()};
}

std::string_view BuildSplitHeader(JunkRandom &random, int minLength, int maxLength, std::vector<char> &out)
{
	out.resize(static_cast<size_t>(random.Length(minLength, maxLength)));
	std::memcpy(out.data(), kSplitPacketHeader.data(), kSplitPacketHeader.size());
	FillRandom(random, out.data() + kSplitPacketHeader.size(), out.data() + out.size());
	return {out.data(), out.size()};
}

std::string PayloadDescription(const Options &options)
{
	const std::string lengths = std::to_string(options.minLength) +
		(options.maxLength != options.minLength ? "-" + std::to_string(options.maxLength) : "") + " bytes";
	switch (options.junk)
	{
	case Junk::Random:
		return "random junk datagrams of " + lengths;
	case Junk::A2sInfo:
		return "A2S_INFO requests";
	case Junk::SplitHeader:
		return "split-packet headers of " + lengths;
	case Junk::None:
		break;
	}
	return options.payload == 0 ? "empty datagrams" : "datagrams of " + std::to_string(options.payload) + " bytes";
}

PayloadMaker::PayloadMaker(const Options &options)
	: m_junk(options.junk), m_payload(options.payload), m_minLength(options.minLength), m_maxLength(options.maxLength)
{
}

std::string_view PayloadMaker::Next(std::uint64_t number)
{
	switch (m_junk)
	{
	case Junk::Random:
		return BuildRandomJunk(m_random, m_minLength, m_maxLength, m_buffer);
	case Junk::A2sInfo:
		return BuildA2sInfo(m_buffer);
	case Junk::SplitHeader:
		return BuildSplitHeader(m_random, m_minLength, m_maxLength, m_buffer);
	case Junk::None:
		break;
	}
	return BuildCounted(number, m_payload, m_buffer);
}
} // namespace flood
