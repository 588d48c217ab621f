/*
 * Checks the ranking of the highest counts, the reading of the command's COUNT argument and its
 * usage line. The ranking tests go through Top, which offers each count with its index as
 * position, sorts, and copies the ranks into pairs that compare as plain vectors. Fixed cases
 * cover ties and limits, and a generated list is compared with a full sort.
 */
#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "top_senders.h"

namespace
{
using Ranked = std::vector<std::pair<size_t, int>>; // position, count

Ranked Top(int wanted, const std::vector<int> &counts)
{
	CTopSenders top(wanted);
	for (size_t i = 0; i < counts.size(); ++i)
		top.Offer(i, counts[i]);
	top.Sort();
	Ranked ranked;
	for (int rank = 0; rank < top.Count(); ++rank)
		ranked.emplace_back(top.At(rank).position, top.At(rank).count);
	return ranked;
}

struct TopCase
{
	const char *label;
	int wanted;
	std::vector<int> counts;
	Ranked ranked;
};

// Positions 0 to count - 1, each with count 1: what 150 equal counts rank as.
Ranked FirstPositionsOfOne(int count)
{
	Ranked ranked;
	for (int i = 0; i < count; ++i)
		ranked.emplace_back(static_cast<size_t>(i), 1);
	return ranked;
}

TEST(TopSenders, KeepsTheHighestCountsEarlierPositionFirstAmongEquals)
{
	// In TiesKeepListOrder the 9 at position 2 leads, the fives at 0 and 1 take the two places
	// left, and those at 3 and 4 drop out.
	const TopCase cases[] = {
		{"Empty", 10, {}, {}},
		{"FewerThanWanted", 10, {3, 9, 1}, {{1, 9}, {0, 3}, {2, 1}}},
		{"MoreThanWanted", 2, {3, 9, 1, 7, 8}, {{1, 9}, {4, 8}}},
		{"TiesKeepListOrder", 3, {5, 5, 9, 5, 5}, {{2, 9}, {0, 5}, {1, 5}}},
		{"OneWanted", 1, {1, 2, 3, 2, 1}, {{2, 3}}},
		{"WrappedCountsRankAsPrinted", 2, {INT_MIN, 1, INT_MAX}, {{2, INT_MAX}, {1, 1}}},
		{"AskedForTooManyKeepsTheMost", 1000, std::vector<int>(150, 1), FirstPositionsOfOne(TOP_SENDERS_MAX)},
	};
	for (const TopCase &c : cases)
		EXPECT_EQ(Top(c.wanted, c.counts), c.ranked) << c.label;
}

// Against a full sort of a long list with many equal counts.
TEST(TopSenders, AgreesWithAFullSortOfALongList)
{
	std::vector<int> counts(20000);
	unsigned int state = 12345;
	for (int &count : counts)
	{
		// The fixed seed gives the same list every run. The shift leaves 12 bits, 0 to 4095, so
		// 20000 counts share 500 values and ties are certain.
		state = state * 1103515245u + 12345u;
		count = static_cast<int>(state >> 20) % 500;
	}
	Ranked sorted;
	for (size_t i = 0; i < counts.size(); ++i)
		sorted.emplace_back(i, counts[i]);
	// Only counts are compared, so stability keeps equal ones in ascending position, the order Top
	// must give.
	std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
	sorted.resize(TOP_SENDERS_MAX);
	EXPECT_EQ(Top(TOP_SENDERS_MAX, counts), sorted);
}

struct CountCase
{
	int argumentCount;
	const char *argument;
	int count;
};

TEST(TopSenders, CountIsOneWholeNumberFromOneToTheMost)
{
	// A result of 0 means the arguments were refused; no argument at all gives 10. Leading zeros
	// are accepted, signs are not.
	const CountCase cases[] = {{0, nullptr, 10}, {1, "1", 1}, {1, "25", 25}, {1, "100", 100}, {1, "007", 7},
		{1, "0", 0}, {1, "101", 0}, {1, "1000", 0}, {1, "-5", 0}, {1, "+5", 0}, {1, "5x", 0}, {1, "abc", 0}, {1, "", 0},
		{1, "2.5", 0}, {1, "99999999999", 0}, {2, "5", 0}, {1, nullptr, 0}};
	for (const CountCase &c : cases)
		EXPECT_EQ(ReadTopCount(c.argumentCount, c.argument), c.count)
			<< c.argumentCount << " " << (c.argument != nullptr ? c.argument : "(null)");
}

TEST(TopSenders, UsageLineNamesTheCommandAndTheBounds)
{
	char line[128];
	FormatTopUsage("qln_top", line, sizeof(line));
	EXPECT_STREQ(line, "usage: qln_top [COUNT] (COUNT a whole number from 1 to 100, 10 when left out)\n");
}
} // namespace
