#include <string.h>

#include "kernel_shield.h"

// Windows offers a process no filter on its own sockets: settling only notes the socket at
// hand, with nothing on it, so every empty datagram counts as one, and a setting change or a
// release has nothing to undo.

void CKernelShield::Settle(int s, bool)
{
	m_nSettledSocket = s;
	m_pSettled = nullptr;
}

void CKernelShield::EndReceiveLoop(int, bool) {}

void CKernelShield::ManyInOneLoop() {}

void CKernelShield::SettingChanged(const char *pConfirmItem)
{
	if (pConfirmItem == nullptr || m_bToldNoReadBack)
		return;
	m_bToldNoReadBack = true;
	// Both parts are the module's own short texts: the line fits.
	char text[256] = "";
	strncat(text, pConfirmItem, 64);
	strcat(text, ": this system offers no kernel filter; empty datagrams are ");
	strncat(text, m_pFallback, 64);
	strcat(text, ".\n");
	m_pfnMessage(text);
}

void CKernelShield::Release() {}

void CKernelShield::PrintStatus(bool) {}

unsigned int CKernelShield::SampleOn(int)
{
	return 0;
}

void CKernelShield::SetAttackMode(bool, unsigned int) {}

void CKernelShield::SetPlayers(const PlayerEndpoint *, int, unsigned int) {}

unsigned int CKernelShield::TakeDropRise()
{
	return 0;
}

unsigned int CKernelShield::HighestSample() const
{
	return 1;
}

void CKernelShield::PrintAttackStatus() {}
