/*
 * Keeps console items in a list linked through their own m_pNext, newest first, so listing one
 * allocates nothing. Register looks the name up and then lists the item, makes a variable follow
 * the one already listed, or leaves it out with a warning.
 */
#include <ctype.h>

#include "tier0/dbg.h"
#include "vstdlib/cvar_list.h"

namespace
{
bool EqualsIgnoringCase(const char *a, const char *b)
{
	for (; *a != '\0' && *b != '\0'; ++a, ++b)
	{
		if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
			return false;
	}
	// Equal only when both ended together: "abc" against "abcd" stops at the terminator against
	// 'd' and gives false.
	return *a == *b;
}
} // namespace

CCvarList::RegisterResult CCvarList::Register(ConCommandBase *pItem, ConVar **ppFound)
{
	*ppFound = 0;
	if (pItem->GetNext() != 0 || pItem->IsRegistered())
		return REGISTER_IGNORED;
	ConVar *pFound = FindVar(pItem->GetName());
	if (pFound == 0)
	{
		AddToList(pItem);
		return REGISTER_LISTED;
	}
	*ppFound = pFound;
	if (!pItem->IsCommand() && !pFound->IsCommand())
	{
		// Takes the found variable's parent, not the variable itself, because reads follow
		// m_pParent only one step. The linked item stays off the list.
		static_cast<ConVar *>(pItem)->m_pParent = pFound->m_pParent;
		return REGISTER_LINKED;
	}
	Warning("WARNING: unable to link %s and %s because one or more is a ConCommand.\n", pItem->GetName(),
		pFound->GetName());
	return REGISTER_COMMAND_CLASH;
}

void CCvarList::AddToList(ConCommandBase *pItem)
{
	pItem->m_pNext = m_pHead;
	m_pHead = pItem;
}

ConCommandBase *CCvarList::Find(const char *pName) const
{
	for (ConCommandBase *pItem = m_pHead; pItem != 0; pItem = pItem->GetNext())
	{
		if (EqualsIgnoringCase(pItem->GetName(), pName))
			return pItem;
	}
	return 0;
}

ConVar *CCvarList::FindVar(const char *pName) const
{
	ConCommandBase *pItem = Find(pName);
	return pItem != 0 && !pItem->IsCommand() ? static_cast<ConVar *>(pItem) : 0;
}

bool CCvarList::Unlink(ConCommandBase *pItem)
{
	pItem->m_bRegistered = false;
	// ppLink addresses the link that leads to the item, m_pHead at first, so removing the head
	// needs no case of its own.
	for (ConCommandBase **ppLink = &m_pHead; *ppLink != 0; ppLink = &(*ppLink)->m_pNext)
	{
		if (*ppLink == pItem)
		{
			*ppLink = pItem->m_pNext;
			pItem->m_pNext = 0;
			return true;
		}
	}
	return false;
}
