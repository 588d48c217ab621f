// The engine side of console items: the registry's list, as the engine's own console-
// variable code keeps it. It knows the items only through their virtuals and the fields the
// SDK's inline members read, so it works on items of any module.
#ifndef VSTDLIB_CVAR_LIST_H
#define VSTDLIB_CVAR_LIST_H

#include "tier1/convar.h"

class CCvarList
{
public:
	enum RegisterResult
	{
		REGISTER_LISTED,        // put at the front of the list
		REGISTER_LINKED,        // a variable of that name was listed: the new one follows it
		REGISTER_COMMAND_CLASH, // a command under a listed variable's name: left out, with a warning
		REGISTER_IGNORED        // its next link was set or it reported itself registered
	};

	CCvarList() : m_pHead(0) {}

	// What the engine's registry does with an item handed to it. For REGISTER_LINKED and
	// REGISTER_COMMAND_CLASH, *ppFound is the listed variable of that name.
	RegisterResult Register(ConCommandBase *pItem, ConVar **ppFound);
	// Case-insensitive, newest first; any item.
	ConCommandBase *Find(const char *pName) const;
	// As Find, but null for a command.
	ConVar *FindVar(const char *pName) const;
	ConCommandBase *Head() const { return m_pHead; }
	// Marks the item unregistered and takes it out of the list, as Metamod:Source does when
	// it unloads a plugin. False when the item was not listed.
	bool Unlink(ConCommandBase *pItem);

	// Puts the item at the front of the list.
	void AddToList(ConCommandBase *pItem);

	// The variable pVar follows; itself unless it was linked.
	static ConVar *Parent(const ConVar *pVar) { return pVar->m_pParent; }
	// Makes pVar follow pParent; pVar itself gives it its own value back.
	static void Follow(ConVar *pVar, ConVar *pParent) { pVar->m_pParent = pParent; }

private:
	ConCommandBase *m_pHead;
};

#endif // VSTDLIB_CVAR_LIST_H
