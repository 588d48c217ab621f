// One fuzz input as one script of a model driver: its bytes make the script's choices,
// and a difference from the model ends the run as a crash, with the difference in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "choices.h"
#include "script_run.h"

// Keeps every input's script short enough to run in well under a second.
constexpr size_t MAX_FUZZ_STEPS = 2000;

template <typename Driver> int RunFuzzInput(const uint8_t *pData, size_t size)
{
	// One driver for the whole run: its temporary directory is made once.
	static Driver s_Driver;
	ByteChoices choices(pData, size);
	if (const Mismatch mismatch = RunScript(s_Driver, choices, MAX_FUZZ_STEPS))
	{
		std::fprintf(stderr, "model mismatch: %s\n", mismatch->c_str());
		std::abort();
	}
	return 0;
}

// One fuzz input as the choices of a harness that checks as it goes (its Run reports a
// difference by ending the process), kept for the whole run like the drivers above.
template <typename Harness> int RunHarnessInput(const uint8_t *pData, size_t size)
{
	static Harness s_Harness;
	ByteChoices choices(pData, size);
	s_Harness.Run(choices);
	return 0;
}
