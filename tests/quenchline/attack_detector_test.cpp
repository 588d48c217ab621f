// When it is an attack, from traces of what a server's frames see: phases of steady traffic,
// fed frame by frame as the plugin would, and the changes the detector reports with the time
// they come at.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "attack_detector.h"

namespace
{
struct Phase
{
	unsigned int ms;       // how long it lasts
	double nonPlayerPerS;  // non-player datagrams reaching the receive path
	double dropsPerS;      // the socket's drop counter's rise
	unsigned int sampling; // the shield's N
	unsigned int frameMs;  // the engine's frame
};

struct Event
{
	AttackChange change;
	unsigned int atMs;
	unsigned int rate; // the trigger rate, for a start
};

std::vector<Event> Trace(const std::vector<Phase> &phases)
{
	AttackDetector detector;
	std::vector<Event> events;
	unsigned int now = 0;
	for (const Phase &phase : phases)
	{
		// Whole datagrams per frame, the remainders carried so that the rates hold exactly.
		double nonPlayerOwed = 0, dropsOwed = 0;
		for (unsigned int t = 0; t < phase.ms; t += phase.frameMs)
		{
			nonPlayerOwed += phase.nonPlayerPerS * phase.frameMs / 1000;
			dropsOwed += phase.dropsPerS * phase.frameMs / 1000;
			const AttackSample sample = {phase.frameMs, static_cast<unsigned int>(dropsOwed), phase.sampling,
				static_cast<unsigned int>(nonPlayerOwed)};
			nonPlayerOwed -= sample.nonPlayerDatagrams;
			dropsOwed -= sample.socketDrops;
			now += phase.frameMs;
			const AttackChange change = detector.Feed(sample);
			if (change != ATTACK_UNCHANGED)
				events.push_back({change, now, change == ATTACK_STARTED ? detector.TriggerRate() : 0});
			EXPECT_EQ(detector.State() == ATTACK_ON,
				(events.empty() ? ATTACK_ENDED : events.back().change) == ATTACK_STARTED);
		}
	}
	return events;
}

// A normal server: queries, challenges and the master server's, a few hundred a second, with
// bursts; the players' own datagrams never count.
const Phase kNormal = {1000, 300, 0, 1, 15};
const Phase kQueryBurst = {250, 12000, 0, 1, 15};

TEST(AttackDetector, ANormalServerNeverEntersAttackMode)
{
	std::vector<Phase> tenMinutes;
	for (int second = 0; second < 600; ++second)
	{
		tenMinutes.push_back(kNormal);
		if (second % 60 == 30)
			tenMinutes.push_back(kQueryBurst);
	}
	EXPECT_TRUE(Trace(tenMinutes).empty());

	const struct
	{
		const char *what;
		Phase phase;
	} calm[] = {
		{"just below the threshold", {60000, 19000, 0, 1, 15}},
		{"a small empty flood the shield absorbs", {60000, 1000, 9000, 16, 15}},
		{"slow frames", {60000, 300, 0, 1, 100}},
		{"very fast frames", {20000, 300, 0, 1, 1}},
		{"a socket that lost a few datagrams", {60000, 300, 50, 1, 15}},
	};
	for (const auto &c : calm)
		EXPECT_TRUE(Trace({c.phase}).empty()) << c.what;
}

TEST(AttackDetector, AFloodEntersWithinASecondAndEndsSecondsAfterIt)
{
	const struct
	{
		const char *what;
		Phase flood;
		unsigned int minimumRate; // the trigger rate is at least this
	} floods[] = {
		// The socket overflows: some reaches the engine, the rest is dropped.
		{"junk beyond the server's receive", {30000, 900000, 1100000, 1, 15}, 1000000},
		// The shield drops almost all of them; its sparse sampling is the sign too.
		{"empty datagrams under the shield", {30000, 1000, 3000000, 4096, 15}, 1000000},
		{"a flood the shield samples sparsely, its drops not counted", {30000, 1000, 0, ATTACK_ENTER_SAMPLING, 15}, 0},
		{"queries at a rate the server still receives", {30000, 60000, 0, 1, 15}, 40000},
		{"with slow frames", {30000, 900000, 1100000, 1, 100}, 1000000},
	};
	for (const auto &c : floods)
	{
		const std::vector<Event> events = Trace(
			{{10005, 300, 0, 1, 15}, c.flood, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal, kNormal});
		ASSERT_EQ(events.size(), 2u) << c.what;
		const unsigned int floodStarts = 10005 / 15 * 15 + 15;
		EXPECT_EQ(events[0].change, ATTACK_STARTED) << c.what;
		EXPECT_GT(events[0].atMs, floodStarts) << c.what;
		EXPECT_LE(events[0].atMs, floodStarts + 1000) << c.what;
		EXPECT_GE(events[0].rate, c.minimumRate) << c.what;
		const unsigned int floodEnds = events[0].atMs + 30000;
		EXPECT_EQ(events[1].change, ATTACK_ENDED) << c.what;
		EXPECT_GE(events[1].atMs, floodStarts + 30000 + ATTACK_CALM_MS - ATTACK_WINDOW_MS) << c.what;
		EXPECT_LE(events[1].atMs, floodEnds + ATTACK_CALM_MS + 2 * ATTACK_WINDOW_MS + 100) << c.what;
	}
}

// Once on, the mode holds through a flood that falls between the two thresholds or pauses
// for less than the calm it needs, and through a lull of a frame or two.
TEST(AttackDetector, HoldsThroughAFloodThatWavers)
{
	const Phase flood = {2000, 500000, 500000, 1, 15};
	const Phase between = {20000, 8000, 0, 1, 15};
	const Phase pause = {4000, 300, 0, 1, 15};
	const Phase calm = {7000, 300, 0, 1, 15};
	const std::vector<Event> events = Trace({flood, between, flood, pause, flood, pause, flood, calm});
	ASSERT_EQ(events.size(), 2u);
	EXPECT_EQ(events[0].change, ATTACK_STARTED);
	EXPECT_LE(events[0].atMs, 500u);
	EXPECT_EQ(events[1].change, ATTACK_ENDED);
	const unsigned int lastFloodEnds = 2000 + 20000 + 2000 + 4000 + 2000 + 4000 + 2000;
	EXPECT_GE(events[1].atMs, lastFloodEnds + ATTACK_CALM_MS - ATTACK_WINDOW_MS);
	EXPECT_LE(events[1].atMs, lastFloodEnds + ATTACK_CALM_MS + 2 * ATTACK_WINDOW_MS);

	// A flood that returns after the calm has ended the mode starts it again.
	const std::vector<Event> twice = Trace({flood, calm, flood});
	ASSERT_EQ(twice.size(), 3u);
	EXPECT_EQ(twice[2].change, ATTACK_STARTED);
}

// The attack program's first M is chosen from what reached the receive path: the socket's
// drops, which hold the shield's drops of empty datagrams, are pressure but never meet M.
TEST(AttackDetector, TellsWhatReachedTheReceivePathApartFromTheDrops)
{
	AttackDetector detector;
	// A quarter second: 500 from no player reached the receive path, 750,000 were dropped.
	EXPECT_EQ(detector.Feed({ATTACK_WINDOW_MS, 750000, 4096, 500}), ATTACK_STARTED);
	EXPECT_EQ(detector.TriggerRate(), 3002000u);
	EXPECT_EQ(detector.TriggerReachedRate(), 2000u);
}

// A frame that lasts seconds is one long window; counts beyond 32 bits in a window do not
// wrap; frames of no time add to the window without closing it.
TEST(AttackDetector, LongFramesHugeCountsAndFramesOfNoTime)
{
	AttackDetector detector;
	EXPECT_EQ(detector.Feed({0, 0xFFFFFFFFu, 1, 0xFFFFFFFFu}), ATTACK_UNCHANGED);
	EXPECT_EQ(detector.Feed({0, 0, 1, 0}), ATTACK_UNCHANGED);
	EXPECT_EQ(detector.Feed({3000, 0, 1, 0}), ATTACK_STARTED);
	// (2 x (2^32 - 1)) in 3 s: about 2.9G a second, well within 32 bits.
	EXPECT_EQ(detector.TriggerRate(), 2863311530u);
	EXPECT_EQ(detector.TriggerReachedRate(), 1431655765u);

	detector.Reset();
	EXPECT_EQ(detector.State(), ATTACK_CALM);
	EXPECT_EQ(detector.Feed({1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu}), ATTACK_UNCHANGED);
	EXPECT_EQ(detector.Feed({ATTACK_WINDOW_MS, 0, 1, 0}), ATTACK_STARTED);
	EXPECT_EQ(detector.TriggerRate(), 0xFFFFFFFFu); // more than 32 bits hold: the most they do
	// A calm frame of many seconds counts as that much calm.
	EXPECT_EQ(detector.Feed({ATTACK_CALM_MS, 0, 1, 10}), ATTACK_ENDED);
}
} // namespace
