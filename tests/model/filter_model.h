// What the receive filter must leave behind, worked out the plainest way: a vector of
// records in first-seen order, a map from address to position, and the rules of the
// filter written out one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// One answer of the replaced receive function within a call of the filter.
struct FilterAttempt
{
	int result;
	std::optional<uint32_t> sender; // written into the sender record, when there is one
	// A switch set while this answer is on its way, before the filter sees it.
	enum class Switch
	{
		None,
		Enable,
		Log
	} flip = Switch::None;
	bool flipOn = false;
};

class FilterModel
{
public:
	static constexpr size_t CAPACITY = 2048;
	// Empty datagrams swallowed since the last negative result before a call says that
	// nothing is waiting: the budget spans the engine's receive loop, whatever payload
	// comes between.
	static constexpr int SWALLOW_BUDGET = 4096;

	struct Record
	{
		uint32_t ip;
		int32_t occurrences;
	};

	struct Call
	{
		int result;
		size_t answersUsed;
		std::vector<uint32_t> logged; // senders given a log line, in order
		bool wouldBlock = false;      // cut at the budget: -1 with the socket error would-block
	};

	explicit FilterModel(int32_t total) : m_nTotal(total) {}

	bool enable = true;
	bool log = false;
	bool logFolder = true; // lines reach the file only while its folder exists

	// One call of the filter. hasSenderRecord: the caller handed over a sender record;
	// initialSender: what that record held as the call began.
	Call Receive(const std::vector<FilterAttempt> &answers, bool hasSenderRecord, uint32_t initialSender)
	{
		Call call{0, 0, {}};
		const bool filtering = enable; // one reading for the whole call
		uint32_t sender = initialSender;
		for (const FilterAttempt &answer : answers)
		{
			if (filtering && m_nSwallowedInLoop == SWALLOW_BUDGET)
				return Cut(call);
			++call.answersUsed;
			if (answer.flip == FilterAttempt::Switch::Enable)
				enable = answer.flipOn;
			if (answer.flip == FilterAttempt::Switch::Log)
				log = answer.flipOn;
			if (answer.sender && hasSenderRecord)
				sender = *answer.sender;
			if (!filtering || answer.result != 0)
			{
				call.result = answer.result;
				if (filtering && answer.result < 0)
					m_nSwallowedInLoop = 0;
				return call;
			}
			Raise(m_nTotal);
			++m_nSwallowedInLoop;
			if (!hasSenderRecord)
				continue;
			const auto found = m_Index.find(sender);
			if (found != m_Index.end())
			{
				Raise(m_Records[found->second].occurrences);
			}
			else if (m_Records.size() < CAPACITY)
			{
				if (log && logFolder)
					call.logged.push_back(sender);
				m_Index[sender] = m_Records.size();
				m_Records.push_back({sender, 1});
			}
		}
		if (filtering && m_nSwallowedInLoop == SWALLOW_BUDGET)
			return Cut(call);
		// Past the script the replaced function is called once more and says nothing is waiting.
		++call.answersUsed;
		call.result = -1;
		if (filtering)
			m_nSwallowedInLoop = 0;
		return call;
	}

	void Reset()
	{
		m_Records.clear();
		m_Index.clear();
	}

	void SetOccurrences(size_t position, int32_t occurrences) { m_Records[position].occurrences = occurrences; }

	const std::vector<Record> &Records() const { return m_Records; }
	int32_t Total() const { return m_nTotal; }

private:
	Call Cut(Call call)
	{
		m_nSwallowedInLoop = 0;
		call.result = -1;
		call.wouldBlock = true;
		return call;
	}

	// Counters carry on past the largest value from the smallest.
	static void Raise(int32_t &counter) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u); }

	std::vector<Record> m_Records;
	std::map<uint32_t, size_t> m_Index;
	int32_t m_nTotal;
	int m_nSwallowedInLoop = 0;
};
