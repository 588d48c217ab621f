// What the model drivers share: how much a run covered, how a difference is put into
// words, and the loop of one script.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "choices.h"

// A difference between the module and its model, in words; nothing when they agree.
using Mismatch = std::optional<std::string>;

struct ScriptTally
{
	size_t scripts = 0;
	size_t steps = 0;    // script steps: receive calls, switches, resets and the like
	size_t receives = 0; // calls of the receive function under test
	size_t answers = 0;  // calls of the replaced receive function beneath it
	// How often the cases worth reaching were reached, by name.
	std::map<std::string, size_t> events;

	void Note(const std::string &event, size_t times = 1) { events[event] += times; }

	std::string Describe() const
	{
		std::string text = std::to_string(scripts) + " scripts, " + std::to_string(steps) + " steps, " +
			std::to_string(receives) + " receive calls, " + std::to_string(answers) + " replaced-receive calls";
		for (const auto &[event, times] : events)
			text += "; " + event + ": " + std::to_string(times);
		return text;
	}
};

inline std::string Shown(long long value)
{
	return std::to_string(value);
}
inline std::string Shown(const std::string &text)
{
	std::string shown = "\"";
	for (const char c : text)
	{
		if (c >= 0x20 && c < 0x7F)
			shown += c;
		else
			shown += "\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 0xF]) + "0123456789abcdef"[c & 0xF];
	}
	return shown + "\"";
}

template <typename T> Mismatch Differs(const std::string &what, const T &actual, const T &expected)
{
	if (actual == expected)
		return std::nullopt;
	return what + ": " + Shown(actual) + ", model says " + Shown(expected);
}

// A receive result other than 0: a datagram with a payload, or nothing waiting or an
// error, the extremes included.
inline int DrawOtherThanEmpty(Choices &choices)
{
	static const int kResults[] = {40, 1, 64, 25, 65507, 1 << 20, INT_MAX, -1, -1, -10035, -10054, INT_MIN};
	switch (choices.Below(6))
	{
	case 0:
		return choices.Between(1, INT_MAX);
	case 1:
		return -choices.Between(1, INT_MAX);
	default:
		return choices.Pick(kResults);
	}
}

// How many empty datagrams arrive in a row: mostly none or a few, now and then a flood,
// and rarely one longer than a receive function may swallow in one call (4096).
inline int DrawFloodLength(Choices &choices)
{
	const uint32_t kind = choices.Below(20);
	if (kind < 6)
		return 0;
	if (kind < 14)
		return choices.Between(1, 3);
	if (kind < 19)
		return choices.Between(4, 40);
	if (choices.OneIn(6))
		return choices.Between(4090, 4200);
	return choices.Between(41, 1500);
}

// The first of several comparisons that found a difference.
inline Mismatch First(std::initializer_list<Mismatch> checks)
{
	for (const Mismatch &check : checks)
	{
		if (check)
			return check;
	}
	return std::nullopt;
}

// Begin, then steps until maxSteps or until the choices run dry, each compared with the
// model as it ends, then the closing comparison. Driver: Begin(choices), Step(choices)
// and Finish(), each giving a Mismatch, and Tally().
template <typename Driver> Mismatch RunScript(Driver &driver, Choices &choices, size_t maxSteps)
{
	driver.Begin(choices);
	for (size_t step = 0; step < maxSteps && !choices.Exhausted(); ++step)
	{
		if (Mismatch mismatch = driver.Step(choices))
			return "step " + std::to_string(step) + ": " + *mismatch;
	}
	return driver.Finish();
}
