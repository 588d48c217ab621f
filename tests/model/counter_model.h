// What the counting receive must leave behind, worked out the plainest way: which
// function each holder of the receive slot passes on to, a vector of records in
// first-seen order with a map from address to position, and the console lines the hook
// switch prints.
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
	};

	// One receive through the slot, the engine's function answering answer.
	Call Receive(int answer, const std::optional<SenderAddress> &sender)
	{
		Call call{answer, {}};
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
			call.result = EMPTY_DATAGRAM_RESULT;
		}
		return call;
	}

	void Count(const SenderAddress &sender)
	{
		const auto found = m_Index.find(sender.Value());
		if (found != m_Index.end())
		{
			Record &record = m_Records[found->second];
			record.packets = static_cast<int32_t>(static_cast<uint32_t>(record.packets) + 1u);
			return;
		}
		m_Index[sender.Value()] = m_Records.size();
		m_Records.push_back({sender, 1});
	}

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
	}

	void SetPackets(size_t position, int32_t packets) { m_Records[position].packets = packets; }
	const std::vector<Record> &Records() const { return m_Records; }
	std::optional<size_t> Position(const SenderAddress &sender) const
	{
		const auto found = m_Index.find(sender.Value());
		return found != m_Index.end() ? std::optional<size_t>(found->second) : std::nullopt;
	}

	// As plugin load leaves it: the counter in front of the engine's function.
	bool installed = true;
	Function slot = Function::Counter;
	Function saved = Function::Base;
	std::vector<bool> printed; // each line the switch printed: true for enable, false for disable

private:
	std::vector<Record> m_Records;
	std::map<uint32_t, size_t> m_Index;
};
