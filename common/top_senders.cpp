#include <stdio.h>

#include "top_senders.h"

namespace
{
// A whole decimal number of at most three digits, from 1 to TOP_SENDERS_MAX; 0 otherwise.
int ReadCount(const char *pText)
{
	int value = 0;
	int digits = 0;
	for (const char *p = pText; *p != '\0'; ++p)
	{
		if (*p < '0' || *p > '9' || ++digits > 3)
			return 0;
		value = value * 10 + (*p - '0');
	}
	return value >= 1 && value <= TOP_SENDERS_MAX ? value : 0;
}
} // namespace

int ReadTopCount(int argumentCount, const char *pArgument)
{
	if (argumentCount <= 0)
		return TOP_SENDERS_DEFAULT;
	if (argumentCount > 1 || pArgument == nullptr)
		return 0;
	return ReadCount(pArgument);
}

void FormatTopUsage(const char *pCommand, char *pLine, size_t lineSize)
{
	snprintf(pLine, lineSize, "usage: %s [COUNT] (COUNT a whole number from 1 to %d, %d when left out)\n", pCommand,
		TOP_SENDERS_MAX, TOP_SENDERS_DEFAULT);
}

CTopSenders::CTopSenders(int wanted) : m_Entries(), m_nWanted(wanted), m_nCount(0)
{
	if (m_nWanted < 1)
		m_nWanted = 1;
	if (m_nWanted > TOP_SENDERS_MAX)
		m_nWanted = TOP_SENDERS_MAX;
}

bool CTopSenders::RanksBelow(const Entry &a, const Entry &b)
{
	return a.count != b.count ? a.count < b.count : a.position > b.position;
}

void CTopSenders::SiftDown(int index, int count)
{
	for (;;)
	{
		const int left = 2 * index + 1;
		if (left >= count)
			return;
		int lowest = left;
		if (left + 1 < count && RanksBelow(m_Entries[left + 1], m_Entries[left]))
			lowest = left + 1;
		if (!RanksBelow(m_Entries[lowest], m_Entries[index]))
			return;
		const Entry swapped = m_Entries[index];
		m_Entries[index] = m_Entries[lowest];
		m_Entries[lowest] = swapped;
		index = lowest;
	}
}

void CTopSenders::Offer(size_t position, int count)
{
	const Entry entry = {position, count};
	if (m_nCount < m_nWanted)
	{
		// Sifted up from the end: the lowest rank stays at the root.
		int index = m_nCount++;
		m_Entries[index] = entry;
		while (index > 0 && RanksBelow(m_Entries[index], m_Entries[(index - 1) / 2]))
		{
			const int parent = (index - 1) / 2;
			const Entry swapped = m_Entries[index];
			m_Entries[index] = m_Entries[parent];
			m_Entries[parent] = swapped;
			index = parent;
		}
		return;
	}
	// The common case on a long list: it ranks no higher than the lowest kept, one compare.
	if (!RanksBelow(m_Entries[0], entry))
		return;
	m_Entries[0] = entry;
	SiftDown(0, m_nCount);
}

void CTopSenders::Sort()
{
	// Heap sort: each step moves the lowest-ranked entry left to the end.
	for (int end = m_nCount - 1; end > 0; --end)
	{
		const Entry swapped = m_Entries[0];
		m_Entries[0] = m_Entries[end];
		m_Entries[end] = swapped;
		SiftDown(0, end);
	}
}
