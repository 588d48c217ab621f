// What the counting receive must leave behind, worked out the plainest way: which
// function each holder of the receive slot passes on to, a vector of records in
// first-seen order with a map from address to position, the zero bytes an empty datagram
// is reported with, the total of datagrams from senders past the cap, and the console
// lines the hook switch prints.
//
// A script may start from a list filled close to the cap with senders of its own; those
// are Filler(0) to Filler(n - 1), a bijection, so that they need no map of a million.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sender_pool.h"

class CounterModel
{
public:
	static constexpr int EMPTY_DATAGRAM_RESULT = 25;
	static constexpr size_t MAX_RECORDS = 1048576;

	// Filler sender number i, for i below 2^32.
	static SenderAddress Filler(uint32_t i)
	{
		const uint32_t v = i * kFillerStride + kFillerBase;
		return {{static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
			static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}};
	}

	// The receive functions that can hold the slot: the engine's own, another module's
	// hook in front of it, and the counter.
	enum class Function
	{
		Base,
		Interposed,
		Counter
	};

	struct Record
	{
		SenderAddress sender;
		int32_t packets;
	};

	struct Call
	{
		int result;
		std::vector<Function> reached; // the functions beneath the counter that ran, in order
		size_t zeroed;                 // bytes from the buffer's start that became 0
	};

	// One receive through the slot into a buffer of length len, the engine's function
	// answering answer.
	Call Receive(int answer, const std::optional<SenderAddress> &sender, int len)
	{
		Call call{answer, {}, 0};
		Function next = slot;
		const bool counting = next == Function::Counter;
		if (counting)
			next = saved;
		if (next == Function::Interposed)
			call.reached.push_back(Function::Interposed);
		call.reached.push_back(Function::Base);
		if (counting && answer == 0)
		{
			if (sender)
				Count(*sender);
			call.result = len < 0 ? 0 : len < EMPTY_DATAGRAM_RESULT ? len : EMPTY_DATAGRAM_RESULT;
			call.zeroed = static_cast<size_t>(call.result);
		}
		return call;
	}

	void Count(const SenderAddress &sender)
	{
		if (const std::optional<size_t> position = Position(sender))
		{
			SetPackets(*position, Wrapped(At(*position).packets));
			return;
		}
		if (Size() == MAX_RECORDS)
		{
			unrecorded = Wrapped(unrecorded);
			return;
		}
		m_Index[sender.Value()] = Size();
		m_Records.push_back({sender, 1});
	}

	// The list filled with fillers, as a script may start.
	void Fill(size_t fillers) { m_nFillers = fillers; }

	void Install()
	{
		if (installed)
			return;
		saved = slot;
		slot = Function::Counter;
		installed = true;
		printed.push_back(true);
	}

	void Remove()
	{
		if (!installed)
			return;
		slot = saved;
		installed = false;
		printed.push_back(false);
	}

	void Clear()
	{
		m_Records.clear();
		m_Index.clear();
		m_nFillers = 0;
		m_FillerPackets.clear();
		unrecorded = 0;
	}

	size_t Size() const { return m_nFillers + m_Records.size(); }
	size_t Fillers() const { return m_nFillers; }
	// The fillers whose count has changed, by position.
	const std::map<size_t, int32_t> &ChangedFillers() const { return m_FillerPackets; }

	Record At(size_t position) const
	{
		if (position >= m_nFillers)
			return m_Records[position - m_nFillers];
		const auto changed = m_FillerPackets.find(position);
		return {Filler(static_cast<uint32_t>(position)), changed != m_FillerPackets.end() ? changed->second : 1};
	}

	void SetPackets(size_t position, int32_t packets)
	{
		if (position >= m_nFillers)
			m_Records[position - m_nFillers].packets = packets;
		else
			m_FillerPackets[position] = packets;
	}

	std::optional<size_t> Position(const SenderAddress &sender) const
	{
		const uint32_t v = static_cast<uint32_t>(sender.bytes[0]) << 24 | static_cast<uint32_t>(sender.bytes[1]) << 16 |
			static_cast<uint32_t>(sender.bytes[2]) << 8 | sender.bytes[3];
		const uint32_t filler = (v - kFillerBase) * kFillerInverse;
		if (filler < m_nFillers)
			return filler;
		const auto found = m_Index.find(sender.Value());
		return found != m_Index.end() ? std::optional<size_t>(found->second) : std::nullopt;
	}

	// As plugin load leaves it: the counter in front of the engine's function.
	bool installed = true;
	Function slot = Function::Counter;
	Function saved = Function::Base;
	std::vector<bool> printed; // each line the switch printed: true for enable, false for disable
	int32_t unrecorded = 0;    // empty datagrams from senders the full list did not take

private:
	static constexpr uint32_t kFillerStride = 0x9E3779B1u;
	static constexpr uint32_t kFillerInverse = 0x0E8B2F51u;
	static_assert(kFillerStride * kFillerInverse == 1u, "the fillers' positions are found by the inverse");
	static constexpr uint32_t kFillerBase = 0x2545F491u;

	static int32_t Wrapped(int32_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count) + 1u); }

	std::vector<Record> m_Records; // after the fillers
	std::map<uint32_t, size_t> m_Index;
	size_t m_nFillers = 0;
	std::map<size_t, int32_t> m_FillerPackets;
};
