// What the receive filter must leave behind, worked out the plainest way: a vector of
// records in first-seen order, a map from address to position, and the rules of the
// filter written out one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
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
	const char *flipText = nullptr; // the switch's new text
	bool flipNumber = true;         // whether that text is wholly a number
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
		std::string console;          // what the call printed
	};

	explicit FilterModel(int32_t total) : m_nTotal(total) {}

	bool enable = true;
	bool log = false;
	bool logFolder = true; // lines reach the file only while its folder exists
	// Since the last clear: a dropped line was told (one warning a registry lifetime).
	bool droppedLineTold = false;
	// The switches' texts as they stand.
	std::string enableText = "1";
	std::string logText = "0";

	// A switch set to text: a change to a text that is not wholly a number is told, with the
	// value it reads as (0 for every such text the scripts use). Returns what is printed.
	std::string SetSwitch(bool enableSwitch, const std::string &text, bool on, bool number)
	{
		std::string &current = enableSwitch ? enableText : logText;
		const bool changed = current != text;
		current = text;
		(enableSwitch ? enable : log) = on;
		if (!changed || number)
			return "";
		return std::string(enableSwitch ? "qln_enable" : "qln_log") + " \"" + text +
			"\" is not a number; it reads as " + (on ? "1" : "0") + "\n";
	}

	// One call of the filter. hasSenderRecord: the caller handed over a sender record;
	// initialSender: what that record held as the call began.
	Call Receive(const std::vector<FilterAttempt> &answers, bool hasSenderRecord, uint32_t initialSender)
	{
		Call call{0, 0, {}, false, {}};
		const bool filtering = enable; // one reading for the whole call
		uint32_t sender = initialSender;
		for (const FilterAttempt &answer : answers)
		{
			if (filtering && m_nSwallowedInLoop == SWALLOW_BUDGET)
				return Cut(call);
			++call.answersUsed;
			if (answer.flip != FilterAttempt::Switch::None)
				call.console += SetSwitch(
					answer.flip == FilterAttempt::Switch::Enable, answer.flipText, answer.flipOn, answer.flipNumber);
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
				if (log && !logFolder && !droppedLineTold)
				{
					droppedLineTold = true;
					call.console += "Quenchline: a log line was dropped: the folder addons/qln does not exist under "
									"the game directory. Lines dropped later go untold until qln_reset or the next "
									"plugin load.\n";
				}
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
		droppedLineTold = false;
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
