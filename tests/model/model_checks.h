// The test suite's two checks of a model driver: a bounded run of seeded scripts, and
// that its comparison notices what the model was not told.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "choices.h"
#include "script_run.h"

inline unsigned long FromEnvironment(const char *pName, unsigned long fallback)
{
	const char *pValue = std::getenv(pName);
	return pValue != nullptr && *pValue != '\0' ? std::strtoul(pValue, nullptr, 10) : fallback;
}

// Runs a bounded number of seeded scripts, each as long as its seed decides, and prints
// what they covered; MODEL_SCRIPTS and MODEL_SEED in the environment give a longer run,
// or another one, by hand. Stops at the first difference, naming
// the seed that replays it.
// A run of at least the default length must reach each of the cases named, or a change
// of the scripts has lost them.
template <typename Driver>
void RunSeededScripts(Driver &driver, const char *pName, unsigned long defaultScripts, uint32_t maxSteps,
	std::initializer_list<const char *> reached)
{
	const unsigned long scripts = FromEnvironment("MODEL_SCRIPTS", defaultScripts);
	const uint32_t firstSeed = static_cast<uint32_t>(FromEnvironment("MODEL_SEED", 1));
	for (unsigned long i = 0; i < scripts; ++i)
	{
		const uint32_t seed = firstSeed + static_cast<uint32_t>(i);
		SeededChoices choices(seed);
		const Mismatch mismatch = RunScript(driver, choices, 1 + choices.Below(maxSteps));
		ASSERT_FALSE(mismatch.has_value()) << pName << ", seed " << seed << ", " << *mismatch;
	}
	const std::string covered = driver.Tally().Describe();
	testing::Test::RecordProperty("covered", covered);
	std::printf("%s: %s; no mismatch\n", pName, covered.c_str());
	if (scripts < defaultScripts)
		return;
	for (const char *pEvent : reached)
		EXPECT_GT(driver.Tally().events.count(pEvent), 0u) << pEvent;
}

// A change made behind the model's back, and the words its comparison must name it by.
struct Unmodelled
{
	const char *name;
	void (*pfnMake)();
	void (*pfnUndo)(); // leaves the module as the next test expects it
	const char *noticed;
};

inline std::string UnmodelledName(const testing::TestParamInfo<Unmodelled> &param)
{
	return param.param.name;
}

template <typename Driver> void ExpectComparisonNotices(const Unmodelled &change)
{
	Driver driver;
	SeededChoices choices(1);
	driver.Begin(choices);
	const Mismatch before = driver.Compare();
	ASSERT_FALSE(before.has_value()) << *before;
	change.pfnMake();
	const Mismatch after = driver.Compare();
	change.pfnUndo();
	ASSERT_TRUE(after.has_value());
	EXPECT_NE(after->find(change.noticed), std::string::npos) << *after;
}
