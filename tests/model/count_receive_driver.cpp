/*
 * Plays the same random operations on the real counter and on a CounterModel and reports where the
 * two part. Begin brings both to the same start, each Step applies one operation to both and ends
 * in Compare, and Finish looks up every address of the pool. Model and pool exist only from Begin
 * on, so it has to come before the other calls. The real list, slot and hook flag are globals,
 * which is why Begin resets them and the destructor puts them back. An empty Mismatch means
 * agreement; otherwise it holds the text to report.
 */
#include "count_receive_driver.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "attacker_list.h"
#include "attacker_list_access.h"
#include "console_items.h"
#include "count_receive.h"
#include "mirewatch_mm.h"
#include "mirewatch_texts.h"
#include "scripted_receive.h"
#include "tier0_receive.h"

namespace
{
const char *Name(CounterModel::Function function)
{
	switch (function)
	{
	case CounterModel::Function::Base:
		return "the engine's function";
	case CounterModel::Function::Interposed:
		return "another module's hook";
	default:
		return "the counter";
	}
}

// A function that is none of the three gets a text no model state produces, so Compare reports it
// as a mismatch.
std::string SlotHolder()
{
	const ReceiveHook pfnHolder = ReadReceiveSlot();
	if (pfnHolder == scripted_receive::Base)
		return Name(CounterModel::Function::Base);
	if (pfnHolder == scripted_receive::Interposed)
		return Name(CounterModel::Function::Interposed);
	return pfnHolder == CountReceive ? Name(CounterModel::Function::Counter) : "an unknown function";
}

std::string Joined(const std::vector<std::string> &names)
{
	std::string joined;
	for (const std::string &name : names)
		joined += (joined.empty() ? "" : " ") + name;
	return joined;
}

uint32_t Packed(const SenderAddress &sender)
{
	return PackAddress(sender.bytes[0], sender.bytes[1], sender.bytes[2], sender.bytes[3]);
}

std::string Row(const SenderAddress &sender, int packets)
{
	return std::to_string(sender.bytes[0]) + "." + std::to_string(sender.bytes[1]) + "." +
		std::to_string(sender.bytes[2]) + "." + std::to_string(sender.bytes[3]) + " x" + std::to_string(packets);
}

// The caller's side of one receive: its buffer, sender record and address length.
struct CallerSide
{
	char buffer[64];
	SenderRecord record;
	int fromlen;

	// Serves the mismatch text only, the check itself being a memcmp. The explicit sizes keep zero
	// bytes from ending the strings early.
	std::string Bytes() const
	{
		return std::string(buffer, sizeof(buffer)) +
			std::string(reinterpret_cast<const char *>(record.bytes), sizeof(record.bytes)) + std::to_string(fromlen);
	}
};
} // namespace

CountReceiveDriver::CountReceiveDriver()
{
	g_pHostApi = &m_Host;
}

CountReceiveDriver::~CountReceiveDriver()
{
	// Taking the hook out prints a line through the host, so the host pointer is dropped last.
	RemoveHook();
	ClearAttackers();
	GiveBackReceiveSlot(g_pfnTier0Receive);
	g_pHostApi = nullptr;
}

void CountReceiveDriver::Begin(Choices &choices)
{
	RemoveHook();
	ClearAttackers();
	// Another module's hook from the last script may still hold the slot; InstallHook must find
	// the engine's function there to save it.
	GiveBackReceiveSlot(scripted_receive::Base);
	InstallHook();
	// The model starts out installed with nothing printed, so the line InstallHook just printed
	// must not stay in the trace.
	m_Host.trace.clear();
	m_Model.emplace();
	m_Pool.emplace(choices);
	++m_Tally.scripts;
	// Now and then the list starts a few senders short of the cap, or at it. A fuzz input
	// that has run dry answers 0, so the costly fill is the answer it must ask for.
	if (choices.Below(5) == 4)
	{
		// Below(40) gives 0 to 39, so the list starts with 1048537 to 1048576 records.
		const size_t fillers = CounterModel::MAX_RECORDS - choices.Below(40);
		// The order matters: the model computes a filler's position from its address, so filler i
		// must become record i, with a count of 1.
		for (size_t i = 0; i < fillers; ++i)
		{
			const SenderAddress filler = CounterModel::Filler(static_cast<uint32_t>(i));
			RecordAttacker(filler.bytes[0], filler.bytes[1], filler.bytes[2], filler.bytes[3]);
		}
		m_Model->Fill(fillers);
		m_Tally.Note("scripts from a list filled close to the cap");
	}
}

Mismatch CountReceiveDriver::Step(Choices &choices)
{
	++m_Tally.steps;
	// Of the 100 values, 5 install the hook, 2 remove it, 2 switch the other module, 1 clears the
	// list, 3 record a sender, 1 moves a count and 86 start a flood.
	const uint32_t kind = choices.Below(100);
	if (kind < 5)
	{
		InstallHook();
		m_Model->Install();
	}
	else if (kind < 7)
	{
		RemoveHook();
		m_Model->Remove();
	}
	else if (kind < 9)
	{
		SwitchOtherModule();
	}
	else if (kind < 10)
	{
		ClearAttackers();
		m_Model->Clear();
		m_Tally.Note("lists cleared");
	}
	else if (kind < 13)
	{
		const SenderAddress &sender = m_Pool->Draw(choices);
		RecordAttacker(sender.bytes[0], sender.bytes[1], sender.bytes[2], sender.bytes[3]);
		m_Model->Count(sender);
	}
	else if (kind < 14)
	{
		MoveCloseToWrap(choices);
	}
	else
	{
		// A flood: many receives in a row, most of them empty datagrams.
		const int receives = DrawFloodLength(choices);
		const bool walk = receives > 40 && !choices.OneIn(4);
		const bool readList = !choices.OneIn(3);
		if (!readList && receives > 2)
			m_Tally.Note("floods with the list unread between receives");
		for (int i = 0; i < receives; ++i)
		{
			if (Mismatch mismatch = Receive(choices, true, walk, readList))
				return "receive " + std::to_string(i) + " of a flood: " + *mismatch;
		}
		// The closing receive is empty about one time in three, against five in six within the
		// flood, so other answers get their turn too.
		if (Mismatch mismatch = Receive(choices, false, false, readList))
			return mismatch;
	}
	// This reads the whole list, and so also checks what a flood left unread.
	return Compare();
}

// Another module takes the slot from the engine's function while the hook is out, or
// gives it back, leaving the counter's place in the chain alone.
void CountReceiveDriver::SwitchOtherModule()
{
	// While the counter holds the slot neither branch runs. The next install saves whichever
	// function this left there.
	if (m_Model->slot == CounterModel::Function::Base)
	{
		TakeOverReceiveSlot(scripted_receive::Interposed);
		m_Model->slot = CounterModel::Function::Interposed;
	}
	else if (m_Model->slot == CounterModel::Function::Interposed)
	{
		GiveBackReceiveSlot(scripted_receive::Base);
		m_Model->slot = CounterModel::Function::Base;
	}
}

void CountReceiveDriver::MoveCloseToWrap(Choices &choices)
{
	// Below needs at least one value to choose from.
	if (m_Model->Size() == 0)
		return;
	const size_t position = choices.Below(static_cast<uint32_t>(m_Model->Size()));
	const SenderAddress sender = m_Model->At(position).sender;
	// One to three more datagrams take the count past INT_MAX: from INT_MAX - 2, the third one
	// makes it INT_MIN.
	const int32_t packets = INT_MAX - static_cast<int32_t>(choices.Below(3));
	// If the lookup misses, only the model changes, and the Compare at the step's end reports it.
	if (AttackerRecord *pRecord = AttackerListAccess::Find(g_AttackerList, Packed(sender)))
		pRecord->packets = packets;
	m_Model->SetPackets(position, packets);
}

Mismatch CountReceiveDriver::Receive(Choices &choices, bool emptyLikely, bool walk, bool readList)
{
	const bool hasRecord = !choices.OneIn(30);
	const bool hasLength = hasRecord || choices.OneIn(2);
	// A long flood mostly walks the pool in order, so that it reaches senders not seen yet.
	const SenderAddress &sender = walk ? m_Pool->Walk() : m_Pool->Draw(choices);
	const int answer = emptyLikely && !choices.OneIn(4) ? 0 : choices.OneIn(3) ? 0 : DrawOtherThanEmpty(choices);
	const Datagram step{answer, {sender.bytes[0], sender.bytes[1], sender.bytes[2], sender.bytes[3]},
		static_cast<unsigned short>(choices.Below(0x10000))};
	const int s = choices.Between(0, 1000);
	// At most the size of the caller's buffer, so zeroing up to len bytes stays inside it.
	const int len = choices.Between(0, 64);
	const int flags = choices.OneIn(4) ? 2 : 0;

	CallerSide caller;
	// A fill other than zero makes the zeros written by the counter visible, and any byte it
	// should have left alone.
	std::memset(caller.buffer, 0x5A, sizeof(caller.buffer));
	std::memset(caller.record.bytes, 0x5A, sizeof(caller.record.bytes));
	caller.fromlen = choices.OneIn(2) ? 16 : 128;
	// Copied before either call, so that both start from the same bytes.
	CallerSide reference = caller;

	if (m_Model->slot != CounterModel::Function::Counter)
		m_Tally.Note("receive calls with the hook out");
	if (m_Model->saved == CounterModel::Function::Interposed && m_Model->installed)
		m_Tally.Note("receive calls through the hook over another module's");
	if (!hasRecord)
		m_Tally.Note("receive calls without a sender record");

	scripted_receive::Play({step});
	const int actual = g_pVCR->Hook_recvfrom(s, caller.buffer, len, flags,
		hasRecord ? caller.record.Pointer() : nullptr, hasLength ? &caller.fromlen : nullptr);
	// Copied now, because the reference call further down plays the script again.
	const std::vector<std::string> reached = scripted_receive::g_Calls;
	// Taken before the model's receive, which may itself add the record that fills the list.
	const size_t sizeBefore = m_Model->Size();
	const CounterModel::Call expected =
		m_Model->Receive(answer, hasRecord ? std::optional<SenderAddress>(sender) : std::nullopt, len);
	if (sizeBefore == CounterModel::MAX_RECORDS && answer == 0)
		m_Tally.Note("receive calls with the list full");
	++m_Tally.receives;
	m_Tally.answers += reached.size();

	// The model lists only functions beneath the counter, so two names are enough.
	std::vector<std::string> expectedReached;
	for (const CounterModel::Function function : expected.reached)
		expectedReached.push_back(function == CounterModel::Function::Interposed ? "interposed" : "base");

	// The engine's function alone, given the same: the counter must leave its answer as
	// it stands in the caller's buffer and records, but for the zeros it reports.
	scripted_receive::Play({step});
	scripted_receive::Base(s, reference.buffer, len, flags, hasRecord ? reference.record.Pointer() : nullptr,
		hasLength ? &reference.fromlen : nullptr);
	// An empty datagram counted into a length of 10 zeroes 10 bytes, into 64 only 25. With any
	// other answer, or the hook out, nothing is zeroed.
	std::memset(reference.buffer, 0, expected.zeroed);

	const Mismatch callerSide = First({Differs("result", actual, expected.result),
		reached == expectedReached ? std::nullopt : Differs("calls beneath", Joined(reached), Joined(expectedReached)),
		std::memcmp(&caller, &reference, sizeof(caller)) == 0
			? std::nullopt
			: Differs("caller's buffer, record and length", caller.Bytes(), reference.Bytes())});
	if (callerSide || !readList)
		return callerSide;
	// The sender's record is compared even when the call passed no sender record: its count must
	// then be unchanged.
	return First({Differs("attackers", g_AttackerList.Count(), m_Model->Size()),
		Differs("unrecorded", g_AttackerList.Unrecorded(), m_Model->unrecorded), CompareRecordOf(sender)});
}

// A sender the model does not know passes here; a record the list has too many shows in its
// length.
Mismatch CountReceiveDriver::CompareRecordOf(const SenderAddress &sender) const
{
	const std::optional<size_t> position = m_Model->Position(sender);
	return position ? CompareRecordAt(*position) : std::nullopt;
}

Mismatch CountReceiveDriver::CompareRecordAt(size_t position) const
{
	const CounterModel::Record expected = m_Model->At(position);
	const AttackerRecord &actual = g_AttackerList.Get(position);
	// Equal bytes and count are not enough: looking the address up must lead to this very record,
	// which also checks the list's index.
	const unsigned char *pBytes = expected.sender.bytes;
	if (actual.Octet(1) == pBytes[0] && actual.Octet(2) == pBytes[1] && actual.Octet(3) == pBytes[2] &&
		actual.Octet(4) == pBytes[3] && actual.packets == expected.packets &&
		AttackerListAccess::Find(g_AttackerList, Packed(expected.sender)) == &actual)
		return std::nullopt;
	return "attacker " + std::to_string(position) + ": " + std::to_string(actual.Octet(1)) + "." +
		std::to_string(actual.Octet(2)) + "." + std::to_string(actual.Octet(3)) + "." +
		std::to_string(actual.Octet(4)) + " x" + std::to_string(actual.packets) + ", model says " +
		Row(expected.sender, expected.packets);
}

Mismatch CountReceiveDriver::Compare()
{
	const size_t size = m_Model->Size();
	// Lengths come first, since the positions below are read from both sides.
	if (Mismatch mismatch = First({Differs("attackers", g_AttackerList.Count(), size),
			Differs("unrecorded", g_AttackerList.Unrecorded(), m_Model->unrecorded)}))
		return mismatch;
	// Of the fillers, the first, the last and those counted since; then every other record.
	std::vector<size_t> positions;
	if (m_Model->Fillers() != 0)
		positions = {0, m_Model->Fillers() - 1};
	for (const auto &[position, packets] : m_Model->ChangedFillers())
		positions.push_back(position);
	for (size_t i = m_Model->Fillers(); i < size; ++i)
		positions.push_back(i);
	bool wrapped = false;
	for (const size_t position : positions)
	{
		// Counts start at 1 and only rise, so a negative one has passed INT_MAX.
		wrapped = wrapped || m_Model->At(position).packets < 0;
		if (Mismatch mismatch = CompareRecordAt(position))
			return mismatch;
	}
	if (wrapped)
		m_Tally.Note("steps with a wrapped count");
	if (size - m_Model->Fillers() > 2048)
		m_Tally.Note("steps with more than 2048 attackers");
	if (m_Model->unrecorded != 0)
		m_Tally.Note("steps with unrecorded datagrams");

	std::vector<std::string> printed;
	for (const bool enable : m_Model->printed)
		printed.push_back(enable ? kEnableLine : kDisableLine);
	m_Model->printed.clear();
	const std::vector<std::string> trace = std::move(m_Host.trace);
	// A moved-from vector's content is unspecified; clearing it makes the next step start with an
	// empty trace.
	m_Host.trace.clear();
	// Flag and slot are compared separately, as one can change without the other.
	return First({Differs("hook installed", g_bHookInstalled, m_Model->installed),
		Differs("slot holds", SlotHolder(), std::string(Name(m_Model->slot))),
		Differs("printed", Joined(trace), Joined(printed))});
}

Mismatch CountReceiveDriver::Finish()
{
	for (const SenderAddress &sender : m_Pool->Addresses())
	{
		const std::optional<size_t> position = m_Model->Position(sender);
		// A sender that came only once the list was full has no position, so the lookup must
		// return null.
		const AttackerRecord *pExpected = position ? &g_AttackerList.Get(*position) : nullptr;
		if (AttackerListAccess::Find(g_AttackerList, Packed(sender)) != pExpected)
			return "finding " + m_Pool->Dotted(sender) + " gives another record than the model's";
	}
	return std::nullopt;
}
