#include "library_pin.h"
#include "receive_chain_link.h"
#include "tier0/dbg.h"

bool CReceiveChainLink::Enable()
{
	if (m_bActive)
		return false;
	if (!m_bTransparent && ReadReceiveSlot() != m_pfnOwn)
		m_pfnSaved = TakeOverReceiveSlot(m_pfnOwn);
	m_bTransparent = false;
	m_bActive = true;
	return true;
}

bool CReceiveChainLink::Disable()
{
	if (!m_bActive)
		return false;
	m_bActive = false;
	m_bTransparent = true;
	LeaveIfOnTop();
	return true;
}

bool CReceiveChainLink::LeaveIfOnTop()
{
	if (m_bTransparent && GiveBackReceiveSlotIfOnTop(m_pfnOwn, m_pfnSaved))
		m_bTransparent = false;
	return IsInChain();
}

int CReceiveChainLink::ForwardWhileLeaving(int s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen)
{
	const ReceiveHook pfnSaved = m_pfnSaved;
	LeaveIfOnTop();
	return pfnSaved(s, buf, len, flags, from, fromlen);
}

void CReceiveChainLink::ForceOut()
{
	GiveBackReceiveSlot(m_pfnSaved);
	m_bActive = false;
	m_bTransparent = false;
}

bool CReceiveChainLink::PrepareUnload(const char *pModuleName, UnkeptLibraryChoice eChoice)
{
	if (!LeaveIfOnTop() || PinOwnLibrary(pModuleName))
		return true;
	if (eChoice == UNKEPT_LIBRARY_STAYS_LOADED)
	{
		Warning(
			"%s: its library cannot be kept in memory beneath another receive hook; it stays loaded\n", pModuleName);
		return false;
	}
	ForceOut();
	Warning("%s: its library cannot be kept in memory beneath another receive hook; the receive slot goes back to "
			"the function %s replaced, without the hooks above it\n",
		pModuleName, pModuleName);
	return true;
}
