// The senders with the highest counts out of a list of any length, found in one pass with a
// bounded heap: time grows with the list's length times the logarithm of the count asked
// for, storage and output with that count alone.
#ifndef COMMON_TOP_SENDERS_H
#define COMMON_TOP_SENDERS_H

#include <stddef.h>

// The most senders a top list holds, and the count when none is asked for.
const int TOP_SENDERS_MAX = 100;
const int TOP_SENDERS_DEFAULT = 10;

// How many senders a top command shows, from the words after its name (the engine's
// argument count, the first argument or null): none gives TOP_SENDERS_DEFAULT, one whole
// decimal number from 1 to TOP_SENDERS_MAX gives itself. Anything else gives 0, for which
// the command prints FormatTopUsage's line.
int ReadTopCount(int argumentCount, const char *pArgument);

// "usage: <command> [COUNT] (COUNT a whole number from 1 to 100, 10 when left out)\n".
void FormatTopUsage(const char *pCommand, char *pLine, size_t lineSize);

class CTopSenders
{
public:
	struct Entry
	{
		size_t position; // in the list's order
		int count;
	};

	// Keeps the largest of at most wanted counts (1 to TOP_SENDERS_MAX).
	explicit CTopSenders(int wanted);

	// The next position of the list, in the list's order, and its count. Among equal counts
	// the earlier position ranks first.
	void Offer(size_t position, int count);

	// Puts the kept entries in rank order, highest count first; then At(0) to At(Count() - 1).
	void Sort();
	int Count() const { return m_nCount; }
	const Entry &At(int rank) const { return m_Entries[rank]; }

private:
	// Whether a ranks below b.
	static bool RanksBelow(const Entry &a, const Entry &b);
	void SiftDown(int index, int count);

	// A heap while offering, with the lowest-ranked entry at its root.
	Entry m_Entries[TOP_SENDERS_MAX];
	int m_nWanted;
	int m_nCount;
};

#endif // COMMON_TOP_SENDERS_H
