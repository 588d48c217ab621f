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
// Random junk starts anywhere in the first this many of the maker's random bytes.
constexpr std::uint32_t kRandomStarts = 65536;

void FillRandom(JunkRandom &random, char *pBegin, char *pEnd)
{
	for (char *p = pBegin; p < pEnd; ++p)
		*p = static_cast<char>(random.Next() & 0xFF);
}

std::string_view BuildCounted(std::uint64_t number, int length, std::vector<char> &out)
{
	if (out.size() != static_cast<size_t>(length))
		out.assign(static_cast<size_t>(length), 'x');
	// An empty datagram has no buffer to write into.
	if (!out.empty())
		std::memcpy(out.data(), &number, std::min(out.size(), sizeof(number)));
	return {out.data(), out.size()};
}

// A random length, from a random start among the random bytes: random bytes for what
// nobody decodes, at no cost per byte.
std::string_view RandomWindow(JunkRandom &random, const std::vector<char> &bytes, int minLength, int maxLength)
{
	const size_t length = static_cast<size_t>(random.Length(minLength, maxLength));
	const size_t start = random.Next() % kRandomStarts;
	return {bytes.data() + start, length};
}

std::string_view BuildSplitHeader(
	JunkRandom &random, const std::vector<char> &bytes, int minLength, int maxLength, std::vector<char> &out)
{
	const std::string_view rest = RandomWindow(random, bytes, minLength, maxLength);
	out.resize(rest.size());
	std::memcpy(out.data(), kSplitPacketHeader.data(), kSplitPacketHeader.size());
	std::memcpy(out.data() + kSplitPacketHeader.size(), rest.data() + kSplitPacketHeader.size(),
		rest.size() - kSplitPacketHeader.size());
	return {out.data(), out.size()};
}
} // namespace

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
	if (m_junk == Junk::Random || m_junk == Junk::SplitHeader)
	{
		m_randomBytes.resize(kRandomStarts + static_cast<size_t>(m_maxLength));
		FillRandom(m_random, m_randomBytes.data(), m_randomBytes.data() + m_randomBytes.size());
	}
}

std::string_view PayloadMaker::Next(std::uint64_t number, std::vector<char> &buffer)
{
	switch (m_junk)
	{
	case Junk::Random:
		return RandomWindow(m_random, m_randomBytes, m_minLength, m_maxLength);
	case Junk::A2sInfo:
		return kA2sInfoRequest;
	case Junk::SplitHeader:
		return BuildSplitHeader(m_random, m_randomBytes, m_minLength, m_maxLength, buffer);
	case Junk::None:
		break;
	}
	return BuildCounted(number, m_payload, buffer);
}
} // namespace flood
