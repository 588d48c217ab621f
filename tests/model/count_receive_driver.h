// Drives the real CountReceive through random scripts: the engine's receive goes through
// whatever holds the slot, the hook is switched in and out, another module's hook comes
// and goes beneath it, and all it leaves behind is compared with CounterModel after
// every receive.
#pragma once

#include <cstddef>
#include <optional>

#include "choices.h"
#include "counter_model.h"
#include "recording_host.h"
#include "script_run.h"
#include "sender_pool.h"

class CountReceiveDriver
{
public:
	CountReceiveDriver();
	~CountReceiveDriver();
	CountReceiveDriver(const CountReceiveDriver &) = delete;
	CountReceiveDriver &operator=(const CountReceiveDriver &) = delete;

	// A fresh script: the list empty and the hook installed over the engine's function,
	// as plugin load leaves them.
	void Begin(Choices &choices);
	// One step: mostly a run of receives, sometimes the hook switched, another module's
	// hook put in or taken out beneath it, the list cleared, a sender recorded directly
	// or a count moved close to wrapping.
	Mismatch Step(Choices &choices);
	// Every address of the pool is found where the model has it, or not at all.
	Mismatch Finish();

	// The list, the slot, the hook flag and the console against the model.
	Mismatch Compare();

	const ScriptTally &Tally() const { return m_Tally; }

private:
	// One receive through the slot, compared as it returns: its result and the caller's
	// side, and when readList the list's length and the sender's record (reading the list
	// counts what is waiting, so a flood sometimes leaves it unread). The whole list waits
	// for the step's end.
	Mismatch Receive(Choices &choices, bool emptyLikely, bool walk, bool readList);
	Mismatch CompareRecordOf(const SenderAddress &sender) const;
	Mismatch CompareRecordAt(size_t position) const;
	void SwitchOtherModule();
	void MoveCloseToWrap(Choices &choices);

	RecordingHost m_Host;
	std::optional<CounterModel> m_Model;
	std::optional<SenderPool> m_Pool;
	ScriptTally m_Tally;
};
