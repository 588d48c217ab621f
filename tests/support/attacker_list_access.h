// The tests' way into mirewatch_mm's AttackerList: finding a sender's record and appending
// one without a receive, and the records that growth has re-placed so far. The module itself
// never needs them; each counts the datagrams still waiting first, as the list's own
// operations do.
#pragma once

#include "attacker_list.h"

struct AttackerListAccess
{
	// The record of that sender, or null.
	static AttackerRecord *Find(AttackerList &list, uint32_t address)
	{
		list.Settle();
		return list.Lookup(address, list.Hash(address));
	}

	// As a first datagram from that sender would: false when the list is full or cannot grow.
	static bool Append(AttackerList &list, uint32_t address)
	{
		list.Settle();
		return list.Insert(address, list.Hash(address), 1);
	}

	static size_t Moved(AttackerList &list)
	{
		list.Settle();
		return list.m_nMoved;
	}
};
