#include "kernel_shield.h"

// Windows offers a process no filter on its own sockets: every socket is settled at once,
// with nothing on it, and every empty datagram counts as one.

void CKernelShield::Settle(int s, bool)
{
	m_nSettledSocket = s;
	m_pSettled = nullptr;
}

void CKernelShield::EndReceiveLoop(int) {}

void CKernelShield::SettingChanged(const char *pConfirmItem)
{
	if (pConfirmItem == nullptr || m_bToldNoReadBack)
		return;
	m_bToldNoReadBack = true;
	char text[256];
	_snprintf(text, sizeof(text), "%s: this system offers no kernel filter; empty datagrams are %s.\n", pConfirmItem,
		m_pFallback);
	text[sizeof(text) - 1] = '\0';
	m_pfnMessage(text);
}

void CKernelShield::Release() {}

void CKernelShield::PrintStatus(bool) {}

unsigned int CKernelShield::SampleOn(int)
{
	return 0;
}
