// A module's chain link put over a given receive function as a first load puts it, whatever
// an earlier test left; afterwards the link is out of the chain and the slot holds what it
// held before.
#pragma once

#include <gtest/gtest.h>

#include "receive_chain_link.h"

class LinkedOver
{
public:
	LinkedOver(CReceiveChainLink &link, ReceiveHook pfnBelow) : m_Link(link), m_pfnSlotBefore(ReadReceiveSlot())
	{
		m_Link.ForceOut();
		GiveBackReceiveSlot(pfnBelow);
		EXPECT_EQ(m_Link.Enable(), RECEIVE_CHAIN_OK);
	}
	~LinkedOver()
	{
		m_Link.ForceOut();
		GiveBackReceiveSlot(m_pfnSlotBefore);
	}
	LinkedOver(const LinkedOver &) = delete;
	LinkedOver &operator=(const LinkedOver &) = delete;

private:
	CReceiveChainLink &m_Link;
	const ReceiveHook m_pfnSlotBefore;
};
