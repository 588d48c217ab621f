#include "library_pin.h"
#include "receive_chain_link.h"
#include "tier0/dbg.h"

const char *ReceiveChainStatusText(ReceiveChainStatus eStatus)
{
	switch (eStatus)
	{
	case RECEIVE_CHAIN_OK:
		return "done";
	case RECEIVE_CHAIN_ALREADY_ENABLED:
		return "already switched on";
	case RECEIVE_CHAIN_ALREADY_DISABLED:
		return "already switched off";
	case RECEIVE_CHAIN_BENEATH_ANOTHER_HOOK:
		return "beneath another receive hook";
	case RECEIVE_CHAIN_CHECKING:
		return "holds the receive slot to find out whether the hook it found there still calls it";
	case RECEIVE_CHAIN_LIBRARY_PINNED:
		return "beneath another receive hook; its library stays in memory";
	case RECEIVE_CHAIN_SLOT_TAKEN_BACK:
		return "its library cannot be kept in memory beneath another receive hook; the receive slot goes back to the "
			   "function it replaced, without the hooks above it";
	case RECEIVE_CHAIN_STAYS_LOADED:
		return "its library cannot be kept in memory beneath another receive hook; it stays loaded";
	}
	// Reached only by a value outside the enum, as each enumerator returns above.
	return "unknown status";
}

bool CReceiveChainLink::IsKnownOutOfReceivePath() const
{
	if (m_eState != LINK_ACTIVE)
		return false;
	const ReceiveHook pfnSlot = ReadReceiveSlot();
	return pfnSlot == m_pfnSaved || (m_nFramesWithoutReceive > OUT_OF_PATH_FRAMES && pfnSlot != m_pfnOwn);
}

ReceiveChainStatus CReceiveChainLink::Enable()
{
	if (IsEnabled())
		return RECEIVE_CHAIN_ALREADY_ENABLED;
	m_nFramesWithoutReceive = 0;
	LeaveBridgeIfOnTop();
	const ReceiveHook pfnSlot = ReadReceiveSlot();
	if (m_eState == LINK_OUT_OF_CHAIN || pfnSlot == m_pfnSaved)
	{
		if (pfnSlot != m_pfnOwn)
			m_pfnSaved = TakeOverReceiveSlot(m_pfnOwn);
		SetState(LINK_ACTIVE);
		return RECEIVE_CHAIN_OK;
	}
	if (pfnSlot == m_pfnOwn)
	{
		SetState(LINK_ACTIVE);
		return RECEIVE_CHAIN_OK;
	}
	// With the checking function in another hook's hands it cannot check again: it works
	// where it stands, as it did before the check.
	if (pfnSlot == m_pfnSlotAtLastForward || m_pfnBridged != nullptr)
	{
		SetState(LINK_ACTIVE);
		return RECEIVE_CHAIN_BENEATH_ANOTHER_HOOK;
	}
	BeginCheck();
	return RECEIVE_CHAIN_CHECKING;
}

ReceiveChainStatus CReceiveChainLink::Disable()
{
	if (!IsEnabled())
		return RECEIVE_CHAIN_ALREADY_DISABLED;
	if (m_eState == LINK_CHECKING)
		CancelCheck();
	SetState(LINK_TRANSPARENT);
	m_pfnSlotAtLastForward = nullptr;
	LeaveIfUnreached();
	return m_eState == LINK_TRANSPARENT ? RECEIVE_CHAIN_BENEATH_ANOTHER_HOOK : RECEIVE_CHAIN_OK;
}

void CReceiveChainLink::LeaveBridgeIfOnTop()
{
	if (m_eState != LINK_CHECKING && m_pfnBridged != nullptr && GiveBackReceiveSlotIfOnTop(m_pfnCheck, m_pfnBridged))
		m_pfnBridged = nullptr;
}

void CReceiveChainLink::LeaveIfUnreached()
{
	LeaveBridgeIfOnTop();
	if (m_eState == LINK_OUT_OF_CHAIN)
		return;
	const ReceiveHook pfnSlot = ReadReceiveSlot();
	if (pfnSlot == m_pfnOwn)
		GiveBackReceiveSlot(m_pfnSaved);
	else if (pfnSlot != m_pfnSaved)
		return;
	SetState(LINK_OUT_OF_CHAIN);
}

int CReceiveChainLink::ForwardWhileLeaving(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	if (m_eState == LINK_CHECKING)
	{
		// Called while the link calls the checked hook: that hook still calls it.
		m_bCalledByChecked = m_bCalledByChecked || m_bInCheckedCall;
		return m_pfnSaved(s, buf, len, flags, from, fromlen);
	}
	const ReceiveHook pfnSaved = m_pfnSaved;
	m_pfnSlotAtLastForward = ReadReceiveSlot();
	// On top, nothing above calls it any more.
	if (GiveBackReceiveSlotIfOnTop(m_pfnOwn, m_pfnSaved))
		SetState(LINK_OUT_OF_CHAIN);
	return pfnSaved(s, buf, len, flags, from, fromlen);
}

void CReceiveChainLink::BeginCheck()
{
	m_pfnBridged = TakeOverReceiveSlot(m_pfnCheck);
	SetState(LINK_CHECKING);
	m_nCheckReceivesLeft = CHECK_RECEIVES;
	m_bCalledByChecked = false;
}

int CReceiveChainLink::ForwardWhileChecking(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	// Bridging to nothing, it was forced out: it stands for the receive function.
	const ReceiveHook pfnNext = m_pfnBridged != nullptr ? m_pfnBridged : m_pfnOwn;
	if (m_eState != LINK_CHECKING)
	{
		LeaveBridgeIfOnTop();
		return pfnNext(s, buf, len, flags, from, fromlen);
	}
	m_bInCheckedCall = true;
	const int result = pfnNext(s, buf, len, flags, from, fromlen);
	m_bInCheckedCall = false;
	if (m_bCalledByChecked)
		EndCheck(true);
	else if (--m_nCheckReceivesLeft == 0)
		EndCheck(false);
	return result;
}

void CReceiveChainLink::HandOverFromCheck(ReceiveHook pfnNext)
{
	m_pfnBridged = GiveBackReceiveSlotIfOnTop(m_pfnCheck, pfnNext) ? nullptr : pfnNext;
}

void CReceiveChainLink::EndCheck(bool bStillCalled)
{
	SetState(LINK_ACTIVE);
	if (bStillCalled)
		HandOverFromCheck(m_pfnBridged);
	else
	{
		m_pfnSaved = m_pfnBridged;
		HandOverFromCheck(m_pfnOwn);
	}
}

void CReceiveChainLink::CancelCheck()
{
	HandOverFromCheck(m_pfnBridged);
}

void CReceiveChainLink::ForceOut()
{
	GiveBackReceiveSlot(m_pfnSaved);
	m_pfnBridged = nullptr;
	SetState(LINK_OUT_OF_CHAIN);
}

ReceiveChainStatus CReceiveChainLink::PrepareUnload(const char *pModuleName, UnkeptLibraryChoice eChoice)
{
	if (Disable() == RECEIVE_CHAIN_ALREADY_DISABLED)
		LeaveIfUnreached();
	if (m_eState == LINK_OUT_OF_CHAIN && m_pfnBridged == nullptr)
		return RECEIVE_CHAIN_OK;
	if (PinOwnLibrary(pModuleName))
		return RECEIVE_CHAIN_LIBRARY_PINNED;
	if (eChoice == UNKEPT_LIBRARY_STAYS_LOADED)
	{
		Warning("%s: %s\n", pModuleName, ReceiveChainStatusText(RECEIVE_CHAIN_STAYS_LOADED));
		return RECEIVE_CHAIN_STAYS_LOADED;
	}
	ForceOut();
	Warning("%s: %s\n", pModuleName, ReceiveChainStatusText(RECEIVE_CHAIN_SLOT_TAKEN_BACK));
	return RECEIVE_CHAIN_SLOT_TAKEN_BACK;
}
