/*
 * Runs the real FilterReceive and FilterModel side by side through the same random choices. Begin
 * brings both to the same starting point and has to run before Step, Compare or Finish, as it
 * creates the model and the sender pool. Step then applies one action to both sides; a receive
 * call is scripted once in Answers, which feeds the playback behind the filter and the model
 * alike. Expected log and console text gathers in two members until Compare checks it and empties
 * them. The registry, the switches and the engine pointer are globals, so two drivers alive at
 * once would disturb each other.
 */
#include "filter_receive_driver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "attacker_log.h"
#include "console_items.h"
#include "filter_receive.h"
#include "offender_registry.h"
#include "platform_sockets.h"
#include "scripted_receive.h"
#include "sender_record.h"
#include "server_plugin.h"

namespace
{
// A switch text, whether its integer value is other than 0, and whether it is wholly a number.
struct SwitchText
{
	const char *text;
	bool on;
	bool number = true;
};
const SwitchText kOnTexts[] = {{"1", true}, {"2", true}, {"-1", true}, {"1.5", true}, {" 7", true}};
// Being off and being no number are separate: "0.9" and "-0.5" are numbers whose integer part is
// 0, so they switch off without a message, while "abc" switches off and is told on the console.
const SwitchText kOffTexts[] = {
	{"0", false}, {"0.9", false}, {"abc", false, false}, {"-0.5", false}, {"", false, false}};

// Filtering is mostly on; logging mostly off, as every line opens and closes a file.
const SwitchText &DrawSwitchText(Choices &choices, bool enableSwitch)
{
	const bool on = enableSwitch ? !choices.OneIn(5) : choices.OneIn(8);
	return on ? choices.Pick(kOnTexts) : choices.Pick(kOffTexts);
}

// The line LocalTimePlayback's clock gives a sender.
std::string LogLine(uint32_t ip)
{
	// With the clock fixed the whole line is known beforehand, so the log can be compared byte for
	// byte.
	return "[03/07/24 09:05:02 PM] Blocked " + Dotted(ip) + "." + kLineEnd;
}

// The length is passed explicitly, so zero bytes inside the record do not cut the comparison
// short.
std::string Bytes(const SenderRecord &record)
{
	return std::string(reinterpret_cast<const char *>(record.bytes), sizeof(record.bytes));
}

std::string Joined(const std::vector<std::string> &calls)
{
	std::string joined;
	for (const std::string &call : calls)
		joined += (joined.empty() ? "" : " | ") + call;
	return joined;
}

// The address lies in bytes 4 to 7 of the record. It is copied out in memory order, which asks
// nothing of the record's alignment, and must equal what SenderAddress::Value() gives for the same
// sender, as the model looks up both in one map.
uint32_t SenderIn(const SenderRecord &record)
{
	uint32_t ip;
	std::memcpy(&ip, record.bytes + 4, sizeof(ip));
	return ip;
}

// The replaced function's side of one call: what it is told to answer, and what the
// model is told of it.
struct Answers
{
	// Entry i of script and entry i of model describe the same answer, so the two may only grow
	// together, through Add.
	std::vector<Datagram> script;
	std::vector<FilterAttempt> model;
	size_t flips = 0;

	Answers(const SenderPool &pool, size_t count) : m_Pool(pool)
	{
		script.reserve(count);
		model.reserve(count);
	}

	// A null sender means an answer that leaves the caller's record as it was: no address in the
	// script, no value in the model. The model is not told port and payload; Receive works out
	// their effect itself.
	void Add(int result, const SenderAddress *pSender, unsigned short port, std::string payload)
	{
		script.push_back({result, pSender != nullptr ? m_Pool.Dotted(*pSender) : "", port, std::move(payload)});
		model.push_back({result, pSender != nullptr ? std::optional<uint32_t>(pSender->Value()) : std::nullopt});
	}

	// The switch is set from within the replaced function, just before its answer.
	void Flip(Choices &choices)
	{
		// Changes the answer added last, so an Add has to come first. The lambda and the model
		// keep bare pointers to the text, which hold because the texts are literals in static
		// tables.
		const bool enableSwitch = choices.OneIn(2);
		const SwitchText &text = DrawSwitchText(choices, enableSwitch);
		ConVar *pSwitch = enableSwitch ? &qln_enable : &qln_log;
		const char *pText = text.text;
		script.back().before = [pSwitch, pText] { pSwitch->SetValue(pText); };
		++flips;
		model.back().flip = enableSwitch ? FilterAttempt::Switch::Enable : FilterAttempt::Switch::Log;
		model.back().flipOn = text.on;
		model.back().flipText = text.text;
		model.back().flipNumber = text.number;
	}

private:
	// A reference, so the pool has to outlive the answers.
	const SenderPool &m_Pool;
};
} // namespace

FilterReceiveDriver::FilterReceiveDriver(bool startFull) : m_bStartFull(startFull)
{
	m_Engine.gameDir = m_GameDir.path.string();
	// The global points into this object, which is why the destructor sets it back to null.
	g_pEngineServer = &m_Engine;
}

FilterReceiveDriver::~FilterReceiveDriver()
{
	g_pEngineServer = nullptr;
	g_ServerPlugin.SetCommandClient(0);
	qln_enable.SetValue("1");
	qln_log.SetValue("0");
	g_OffenderRegistry.Clear();
}

std::filesystem::path FilterReceiveDriver::LogFolder() const
{
	return m_GameDir.path / "addons" / "qln";
}

void FilterReceiveDriver::Begin(Choices &choices)
{
	// A registry lifetime of its own, as plugin load begins one.
	g_OffenderRegistry.Clear();
	ForgetDroppedLines();
	qln_enable.SetValue("1");
	qln_log.SetValue("0");
	// The engine's receive loop ends, as the model's begins: nothing swallowed in it yet.
	ReceiveScript::Play({{-1}});
	// The switch has to be back at "1" before this call: by the model's rules a negative answer
	// ends the loop's count only while filtering is on. Otherwise empties swallowed in the
	// previous script would use up part of this one's budget of 4096.
	ReceiveCall().Through(FilterReceive);
	std::filesystem::create_directories(LogFolder());
	// The file goes together with the read offset below; an old log read from offset 0 would show
	// up as lines the model never wrote.
	std::filesystem::remove(LogFolder() / "log.txt");
	m_nLogRead = 0;
	m_Console.Clear();
	m_ExpectedConsole.clear();
	// The total survives every clear, so the model takes it up where it stands.
	m_Model.emplace(g_OffenderRegistry.BlockedPackets());
	// The pool and the model both have to exist before FillRegistry, which takes senders from one
	// and reports to the other.
	m_Pool.emplace(choices, m_bStartFull);
	if (m_bStartFull)
		FillRegistry();
	++m_Tally.scripts;
}

// Fills the registry through the filter itself, in a single call: 2048 empty datagrams stay below
// the swallow budget of 4096, so the call is not cut. The closing -1 ends the call and sets the
// swallowed count back to 0.
void FilterReceiveDriver::FillRegistry()
{
	Answers answers(*m_Pool, FilterModel::CAPACITY + 1);
	for (size_t i = 0; i < FilterModel::CAPACITY; ++i)
		answers.Add(0, &m_Pool->Walk(), 27015, "");
	answers.Add(-1, nullptr, 0, "");
	ReceiveScript::Play(answers.script);
	ReceiveCall call;
	call.Through(FilterReceive);
	// The model's answer can be dropped, as Begin has switched logging off and no log line is due.
	// The initial sender 0 is never counted, since each empty answer names its own.
	m_Model->Receive(answers.model, true, 0);
}

Mismatch FilterReceiveDriver::Step(Choices &choices)
{
	++m_Tally.steps;
	// Out of 100: 0 to 3 set the enable switch, 4 to 7 the log switch, 8 to 10 reset, 11 toggles
	// the folder, 12 moves a count, and the remaining 87 receive.
	const uint32_t kind = choices.Below(100);
	if (kind < 4)
		SetSwitch(choices, true);
	else if (kind < 8)
		SetSwitch(choices, false);
	else if (kind < 11)
		Reset(choices);
	else if (kind < 12)
		ToggleLogFolder();
	else if (kind < 13)
		MoveCloseToWrap(choices);
	else if (Mismatch mismatch = Receive(choices))
		return mismatch;
	return Compare();
}

void FilterReceiveDriver::SetSwitch(Choices &choices, bool enableSwitch)
{
	const SwitchText &text = DrawSwitchText(choices, enableSwitch);
	(enableSwitch ? qln_enable : qln_log).SetValue(text.text);
	// The model goes by the text, not the value: from "0" to "abc" the switch stays off, yet a
	// console line is expected; setting "abc" again expects none.
	m_ExpectedConsole += m_Model->SetSwitch(enableSwitch, text.text, text.on, text.number);
}

void FilterReceiveDriver::Reset(Choices &choices)
{
	static const int kClients[] = {-1, -1, 0, 1, 2, 31, INT_MIN, INT_MAX};
	const int client = choices.Pick(kClients);
	m_Engine.dedicated = !choices.OneIn(3);
	g_ServerPlugin.SetCommandClient(client);
	qln_reset.Dispatch();
	// The server console, and on a listen server its host player too.
	const long long limit = m_Engine.dedicated ? 0 : 1;
	// Widened before adding 1, as INT_MAX + 1 would overflow an int. Client -1 gives 0 and passes
	// on either kind of server, client 0 gives 1 and passes only on a listen server, and INT_MIN
	// passes on both.
	const bool allowed = static_cast<long long>(client) + 1 <= limit;
	if (allowed)
		m_Model->Reset();
	m_Tally.Note(allowed ? "resets" : "refused resets");
}

void FilterReceiveDriver::ToggleLogFolder()
{
	m_Model->logFolder = !m_Model->logFolder;
	if (m_Model->logFolder)
		std::filesystem::create_directories(LogFolder());
	else
		std::filesystem::remove_all(LogFolder());
	// Removing the folder takes the log with it, so the next file is read from its first byte. No
	// expected line is lost, because each earlier step ended in a Compare that had read the log to
	// its end.
	m_nLogRead = 0;
	m_Tally.Note(m_Model->logFolder ? "log folder given back" : "log folder taken away");
}

void FilterReceiveDriver::MoveCloseToWrap(Choices &choices)
{
	const size_t count = m_Model->Records().size();
	if (count == 0)
		return;
	const size_t position = choices.Below(static_cast<uint32_t>(count));
	// At most 2 below the largest value, so one to three more empties from this sender carry the
	// count over to INT_MIN.
	const int32_t occurrences = INT_MAX - static_cast<int32_t>(choices.Below(3));
	// The registry has no writer for a count; its records lie in ordinary storage.
	const_cast<BlockedIp &>(g_OffenderRegistry.At(static_cast<int>(position))).occurrences = occurrences;
	m_Model->SetOccurrences(position, occurrences);
}

Mismatch FilterReceiveDriver::Receive(Choices &choices)
{
	ReceiveCall call;
	const bool hasRecord = !choices.OneIn(30);
	const bool hasLength = hasRecord || choices.OneIn(2);
	static const int kLengths[] = {16, 16, 128, 0, 7};
	call.fromlen = choices.Pick(kLengths);
	if (choices.OneIn(3))
		call.from.Set(m_Pool->Dotted(m_Pool->Draw(choices)), static_cast<unsigned short>(choices.Below(0x10000)));
	// Copied before the call, which may overwrite the record: it gives the model its first sender
	// and is the base of the record expected afterwards.
	const SenderRecord initialRecord = call.from;

	const int empties = DrawFloodLength(choices);
	Answers answers(*m_Pool, static_cast<size_t>(empties) + 1);
	// A long flood mostly walks the pool in order, so that it reaches senders not seen yet.
	const bool walk = empties > 40 && !choices.OneIn(4);
	for (int i = 0; i < empties; ++i)
	{
		if (walk)
		{
			answers.Add(0, &m_Pool->Walk(), 27015, "");
			continue;
		}
		// An empty answer that leaves the record alone is counted for whichever sender the record
		// still holds, from the answer before or from the caller.
		const bool rewritesRecord = !choices.OneIn(40);
		answers.Add(0, rewritesRecord ? &m_Pool->Draw(choices) : nullptr,
			static_cast<unsigned short>(choices.Below(0x10000)), "");
		if (choices.OneIn(50))
			answers.Flip(choices);
	}
	const int result = DrawOtherThanEmpty(choices);
	std::string payload;
	if (result > 0)
	{
		payload.resize(choices.Below(81));
		for (char &c : payload)
			c = static_cast<char>(choices.Below(256));
	}
	answers.Add(result, choices.OneIn(3) ? nullptr : &m_Pool->Draw(choices),
		static_cast<unsigned short>(choices.Below(0x10000)), std::move(payload));

	if (answers.flips != 0)
		m_Tally.Note("switches set within a call", answers.flips);

	const int s = choices.Between(0, 1000);
	const int len = choices.Between(0, static_cast<int>(sizeof(call.buffer)));
	static const int kFlags[] = {0, 0, 2, 8};
	const int flags = choices.Pick(kFlags);

	const int initialFromlen = call.fromlen;
	// Read before the model runs, since a switch set within the call changes this value but takes
	// effect only from the next call.
	if (!m_Model->enable)
		m_Tally.Note("receive calls with filtering off");
	if (!hasRecord)
		m_Tally.Note("receive calls without a sender record");

	ReceiveScript::Play(answers.script);
	// Cleared first, so that a would-block error left by an earlier call cannot pass for this
	// one's.
	SetLastSocketError(0);
	const int actual = FilterReceive(
		s, call.buffer, len, flags, hasRecord ? call.from.Pointer() : nullptr, hasLength ? &call.fromlen : nullptr);
	// Fetched straight after the call, before other work can change it.
	const int socketError = LastSocketError();
	const FilterModel::Call expected = m_Model->Receive(answers.model, hasRecord, SenderIn(initialRecord));
	if (expected.wouldBlock)
		m_Tally.Note("receive calls cut at the budget");
	++m_Tally.receives;
	m_Tally.answers += ReceiveScript::Calls().size();

	// What the replaced function was given, call by call, and what it left in the
	// caller's buffer and records: the filter must add nothing of its own.
	const std::string arguments = std::to_string(s) + " " + std::to_string(len) + " " + std::to_string(flags) + " ";
	std::vector<std::string> calls;
	calls.reserve(expected.answersUsed);
	char buffer[sizeof(call.buffer)] = {};
	const Datagram *pLastSender = nullptr;
	int fromlen = initialFromlen;
	for (size_t i = 0; i < expected.answersUsed; ++i)
	{
		if (i == answers.script.size())
		{
			calls.push_back("exhausted");
			break;
		}
		// The length is noted as it stood when the call was made: a caller's 7 shows in the first
		// call, and once an answer has written a sender, later calls show the record's size.
		calls.push_back(arguments + (hasLength ? std::to_string(fromlen) : "-"));
		const Datagram &answer = answers.script[i];
		if (!answer.sender.Empty() && hasRecord)
		{
			pLastSender = &answer;
			if (hasLength)
				fromlen = sizeof(SenderRecord::bytes);
		}
		// A payload longer than len is cut to len, and a shorter one leaves the bytes after it
		// untouched.
		if (len > 0)
			std::memcpy(buffer, answer.payload.data(), std::min(answer.payload.size(), static_cast<size_t>(len)));
	}
	SenderRecord record = initialRecord;
	if (pLastSender != nullptr)
		record.Set(pLastSender->sender.Dotted(), pLastSender->port);
	for (const uint32_t ip : expected.logged)
		m_ExpectedLog += LogLine(ip);
	m_ExpectedConsole += expected.console;
	if (!expected.logged.empty())
		m_Tally.Note("log lines", expected.logged.size());
	if (m_Model->Records().size() == FilterModel::CAPACITY)
		m_Tally.Note("receive calls with a full registry");

	// The socket error counts only when the model cut the call at the budget; otherwise the model
	// says nothing of it. Without a record or a length the expected values stay at the initial
	// ones, so a write to either is still noticed.
	return First({Differs("result", actual, expected.result),
		expected.wouldBlock ? Differs("socket error", socketError, static_cast<int>(SOCKET_ERROR_WOULD_BLOCK))
							: std::nullopt,
		ReceiveScript::Calls() == calls
			? std::nullopt
			: Differs("replaced-receive calls", Joined(ReceiveScript::Calls()), Joined(calls)),
		Differs("buffer", std::string(call.buffer, sizeof(call.buffer)), std::string(buffer, sizeof(buffer))),
		Differs("sender record", Bytes(call.from), Bytes(record)), Differs("address length", call.fromlen, fromlen)});
}

// Returns what was added since the last look and moves the offset on. A missing file counts as 0
// bytes, and a shrunken one gives a text no expected log contains, so it surfaces as a difference.
std::string FilterReceiveDriver::AppendedLogText()
{
	const std::filesystem::path file = LogFolder() / "log.txt";
	std::error_code error;
	uintmax_t size = std::filesystem::file_size(file, error);
	if (error)
		size = 0;
	if (size == m_nLogRead)
		return "";
	if (size < m_nLogRead)
		return "(the log shrank to " + std::to_string(size) + " bytes)";
	// Binary mode keeps line ends untranslated, so the offset and the length count the file's real
	// bytes.
	std::ifstream in(file, std::ios::binary);
	in.seekg(static_cast<std::streamoff>(m_nLogRead));
	std::string text(static_cast<size_t>(size - m_nLogRead), '\0');
	in.read(text.data(), static_cast<std::streamsize>(text.size()));
	m_nLogRead = size;
	return text;
}

Mismatch FilterReceiveDriver::Compare()
{
	const std::vector<FilterModel::Record> &records = m_Model->Records();
	// The counts have to agree first, since the loop below uses the model's positions to index the
	// registry.
	if (Mismatch mismatch = Differs("records", static_cast<size_t>(g_OffenderRegistry.Count()), records.size()))
		return mismatch;
	bool wrapped = false;
	for (size_t i = 0; i < records.size(); ++i)
	{
		wrapped = wrapped || records[i].occurrences < 0;
		const int position = static_cast<int>(i);
		const BlockedIp &actual = g_OffenderRegistry.At(position);
		// Looking the address up again checks the registry's index as well as its storage: a
		// record with the right contents still fails if Find leads elsewhere.
		if (actual.ip != records[i].ip || actual.occurrences != records[i].occurrences ||
			g_OffenderRegistry.Find(actual.ip) != position)
		{
			return "record " + std::to_string(i) + ": " + Dotted(actual.ip) + " x" +
				std::to_string(actual.occurrences) + " found at " + std::to_string(g_OffenderRegistry.Find(actual.ip)) +
				", model says " + Dotted(records[i].ip) + " x" + std::to_string(records[i].occurrences);
		}
	}
	if (wrapped)
		m_Tally.Note("steps with a wrapped count");
	const std::string expectedLog = std::move(m_ExpectedLog);
	// A moved-from string may hold anything, so it is cleared explicitly before the next step
	// appends to it.
	m_ExpectedLog.clear();
	const std::string expectedConsole = std::move(m_ExpectedConsole);
	m_ExpectedConsole.clear();
	const std::string console = m_Console.messages + m_Console.warnings;
	m_Console.Clear();
	return First({Differs("blocked-packet total", g_OffenderRegistry.BlockedPackets(), m_Model->Total()),
		Differs("log lines appended", AppendedLogText(), expectedLog),
		Differs("console output", console, expectedConsole)});
}

Mismatch FilterReceiveDriver::Finish() const
{
	std::map<uint32_t, int> positions;
	for (size_t i = 0; i < m_Model->Records().size(); ++i)
		positions[m_Model->Records()[i].ip] = static_cast<int>(i);
	for (const SenderAddress &sender : m_Pool->Addresses())
	{
		const auto found = positions.find(sender.Value());
		// Addresses without a record, whether not yet seen or turned away by a full registry, must
		// give -1. Compare looks up recorded senders only, so this is where a false hit would
		// show.
		const int expected = found != positions.end() ? found->second : -1;
		if (Mismatch mismatch =
				Differs("position of " + m_Pool->Dotted(sender), g_OffenderRegistry.Find(sender.Value()), expected))
			return mismatch;
	}
	return std::nullopt;
}
