/*
 * Keeps a linked list of named factory functions, filled by constructors, and answers a lookup by
 * exact name by running the matching factory.
 */
#include <string.h>

#include "interface.h"

InterfaceReg *InterfaceReg::s_pInterfaceRegs = nullptr;

InterfaceReg::InterfaceReg(InstantiateInterfaceFn fn, const char *pName)
	: m_CreateFn(fn), m_pName(pName), m_pNext(s_pInterfaceRegs)
{
	// The new entry goes in front, so of two entries with the same name the one constructed later
	// is found.
	s_pInterfaceRegs = this;
}

void *InterfaceReg::CreateInterfaceFromRegistry(const char *pName, int *pReturnCode)
{
	for (InterfaceReg *pCur = s_pInterfaceRegs; pCur != nullptr; pCur = pCur->m_pNext)
	{
		if (pName != nullptr && strcmp(pCur->m_pName, pName) == 0)
		{
			if (pReturnCode != nullptr)
				*pReturnCode = IFACE_OK;
			return pCur->m_CreateFn();
		}
	}
	if (pReturnCode != nullptr)
		*pReturnCode = IFACE_FAILED;
	return nullptr;
}
