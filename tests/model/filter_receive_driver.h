// Drives the real FilterReceive through random scripts, the replaced receive function
// playing back each call's answers and the attacker log writing into a temporary game
// directory, and compares all it leaves behind with FilterModel after every step.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "choices.h"
#include "console_capture.h"
#include "fake_engine_server.h"
#include "filter_model.h"
#include "filter_receive.h"
#include "linked_over.h"
#include "local_time_playback.h"
#include "script_run.h"
#include "scripted_receive.h"
#include "sender_pool.h"
#include "temp_dir.h"

class FilterReceiveDriver
{
public:
	// startFull: every script begins with the registry at its cap of 2048 records.
	explicit FilterReceiveDriver(bool startFull = false);
	~FilterReceiveDriver();
	FilterReceiveDriver(const FilterReceiveDriver &) = delete;
	FilterReceiveDriver &operator=(const FilterReceiveDriver &) = delete;

	// A fresh script: the registry cleared, the switches at their defaults, an empty log.
	void Begin(Choices &choices);
	// One step: mostly a receive call, sometimes a switch set, a reset, the log's folder
	// taken away or given back, or a count moved close to wrapping.
	Mismatch Step(Choices &choices);
	// Every address of the pool is found where the model has it, or not at all.
	Mismatch Finish() const;

	// The registry, its total, the log and the console against the model.
	Mismatch Compare();

	const ScriptTally &Tally() const { return m_Tally; }

private:
	Mismatch Receive(Choices &choices);
	void SetSwitch(Choices &choices, bool enableSwitch);
	void Reset(Choices &choices);
	void ToggleLogFolder();
	void MoveCloseToWrap(Choices &choices);
	std::filesystem::path LogFolder() const;
	std::string AppendedLogText();
	void FillRegistry();

	LinkedOver m_Filter{g_FilterLink, ReceiveScript::Receive};
	TempDir m_GameDir;
	FakeEngineServer m_Engine;
	LocalTimePlayback m_Time;
	ConsoleCapture m_Console;
	std::optional<FilterModel> m_Model;
	std::optional<SenderPool> m_Pool;
	std::string m_ExpectedLog;     // lines the model wrote since the log was last compared
	std::string m_ExpectedConsole; // what the model printed since the console was last compared
	uintmax_t m_nLogRead = 0;      // bytes of the log file compared so far
	ScriptTally m_Tally;
	bool m_bStartFull;
};
