// Console items as the engine SDK gives them to a module: variables and commands, kept in a
// module-wide list in which the newest item comes first, and handed to the engine through an
// accessor. The engine, Metamod:Source and other modules call these objects' virtuals by slot
// and read their fields directly, so the layout below is the hosts' own: the slot comments
// give Windows / Linux indexes, the field comments their offsets.
#ifndef TIER1_CONVAR_H
#define TIER1_CONVAR_H

#include "platform.h"

class ConVar;
class ConCommandBase;
class CCvarList;

#define FCVAR_NONE 0
#define FCVAR_UNREGISTERED (1 << 0) // not put on the module's list, so never registered
#define FCVAR_LAUNCHER (1 << 1)
#define FCVAR_GAMEDLL (1 << 2)
#define FCVAR_CLIENTDLL (1 << 3)
#define FCVAR_MATERIAL_SYSTEM (1 << 4)
#define FCVAR_PROTECTED (1 << 5)
#define FCVAR_SPONLY (1 << 6)
#define FCVAR_ARCHIVE (1 << 7)
#define FCVAR_NOTIFY (1 << 8)
#define FCVAR_USERINFO (1 << 9)
#define FCVAR_PRINTABLEONLY (1 << 10)
#define FCVAR_UNLOGGED (1 << 11)
// The variable's text reads as "FCVAR_NEVER_AS_STRING" instead of its value.
#define FCVAR_NEVER_AS_STRING (1 << 12)
#define FCVAR_REPLICATED (1 << 13)
#define FCVAR_CHEAT (1 << 14)
#define FCVAR_STUDIORENDER (1 << 15)
#define FCVAR_DEMO (1 << 16)
#define FCVAR_DONTRECORD (1 << 17)
// Set by a server plugin's accessor on every item it registers.
#define FCVAR_PLUGIN (1 << 18)
#define FCVAR_DATACACHE (1 << 19)
#define FCVAR_TOOLSYSTEM (1 << 20)
#define FCVAR_FILESYSTEM (1 << 21)
#define FCVAR_NOT_CONNECTED (1 << 22)
#define FCVAR_SOUNDSYSTEM (1 << 23)
#define FCVAR_ARCHIVE_XBOX (1 << 24)
#define FCVAR_INPUTSYSTEM (1 << 25)
#define FCVAR_NETWORKSYSTEM (1 << 26)
#define FCVAR_VPHYSICS (1 << 27)

#define COMMAND_COMPLETION_MAXITEMS 64
#define COMMAND_COMPLETION_ITEM_LENGTH 64

// Called after a variable's text was set, with the text it had before.
typedef void (*FnChangeCallback)(ConVar *var, const char *pOldString);
// A command's handler; the words typed after the command are the engine's to keep.
typedef void (*FnCommandCallback)(void);
// Fills commands with completions of partial and returns how many.
typedef int (*FnCommandCompletionCallback)(
	const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);

// Through which a module hands its console items to the engine. No destructor slot.
class IConCommandBaseAccessor
{
public:
	virtual bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) = 0; // slot 0

protected:
	~IConCommandBaseAccessor() {}
};

class ConCommandBase
{
	friend class ConCommandBaseMgr;
	friend class CCvarList;

public:
	// Not listed and not registered.
	ConCommandBase();
	// Listed at the front of the module's list unless flags has FCVAR_UNREGISTERED, and
	// registered at once when the module has an accessor already.
	ConCommandBase(const char *pName, const char *pHelpString = 0, int flags = 0);
	ConCommandBase(const ConCommandBase &) = delete;
	ConCommandBase &operator=(const ConCommandBase &) = delete;

	DECLARE_DESTRUCTOR_SLOT(ConCommandBase) // 0 / 0, 1; the item leaves the module list

	virtual bool SDK_THISCALL IsCommand() const;          // 1 / 2
	virtual bool SDK_THISCALL IsBitSet(int flag) const;   // 2 / 3
	virtual void SDK_THISCALL AddFlags(int flags);        // 3 / 4
	virtual const char *SDK_THISCALL GetName() const;     // 4 / 5
	virtual const char *SDK_THISCALL GetHelpText() const; // 5 / 6
	virtual bool SDK_THISCALL IsRegistered() const;       // 6 / 7

	// Not virtual: the engine and Metamod read and write the link at +0x04 themselves.
	const ConCommandBase *GetNext() const { return m_pNext; }
	ConCommandBase *GetNext() { return m_pNext; }
	void SetNext(ConCommandBase *pNext) { m_pNext = pNext; }

	// The module's list, newest item first.
	static ConCommandBase *GetCommands() { return s_pConCommandBases; }
	// Puts the item at the front of the module's list.
	static void AddToList(ConCommandBase *pVar);

protected:
	virtual void SDK_THISCALL Create(const char *pName, const char *pHelpString = 0, int flags = 0); // 7 / 8
	// Hands the item to the module's accessor unless it is registered, then marks it.
	virtual void SDK_THISCALL Init(); // 8 / 9

	// A copy made with this module's allocator, or null when out of memory.
	static char *CopyString(const char *pFrom);

private:
	ConCommandBase *m_pNext;     // +0x04
	bool m_bRegistered;          // +0x08
	const char *m_pszName;       // +0x0C, the caller's storage
	const char *m_pszHelpString; // +0x10, never null

protected:
	int m_nFlags; // +0x14

	static ConCommandBase *s_pConCommandBases;
	static IConCommandBaseAccessor *s_pAccessor;
};

class ConCommand : public ConCommandBase
{
public:
	ConCommand(const char *pName, FnCommandCallback callback, const char *pHelpString = 0, int flags = 0,
		FnCommandCompletionCallback completionFunc = 0);

	bool SDK_THISCALL IsCommand() const override; // 1 / 2

	virtual int SDK_THISCALL AutoCompleteSuggest(const char *partial,
		char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]); // 9 / 10
	virtual bool SDK_THISCALL CanAutoComplete();                                     // 10 / 11
	// Runs the handler; the engine calls it when the command is issued.
	virtual void SDK_THISCALL Dispatch(); // 11 / 12

private:
	using ConCommandBase::Create;
	virtual void SDK_THISCALL Create(const char *pName, FnCommandCallback callback, const char *pHelpString, int flags,
		FnCommandCompletionCallback completionFunc); // 12 / 13

	FnCommandCallback m_fnCommandCallback;              // +0x18
	FnCommandCompletionCallback m_fnCompletionCallback; // +0x1C, never null
	bool m_bHasCompletionCallback;                      // +0x20
};

// A variable's value is its text: the number the text reads as (optional blanks, sign,
// decimal digits, fraction and exponent; anything else ends it) gives the float value, and
// that number truncated toward zero and held within int's range the integer value. A
// variable registered under the name of one registered before follows that one: every read
// and write goes through m_pParent.
class ConVar : public ConCommandBase
{
	friend class CCvarList;

public:
	ConVar(const char *pName, const char *pDefaultValue, int flags = 0);
	ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString);
	ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, bool bMin, float fMin,
		bool bMax, float fMax);
	ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, FnChangeCallback callback);
	ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, bool bMin, float fMin,
		bool bMax, float fMax, FnChangeCallback callback);

	DECLARE_DERIVED_DESTRUCTOR_SLOT(ConVar) // gives back the text

	bool SDK_THISCALL IsCommand() const override;          // 1 / 2
	bool SDK_THISCALL IsBitSet(int flag) const override;   // 2 / 3
	void SDK_THISCALL AddFlags(int flags) override;        // 3 / 4
	const char *SDK_THISCALL GetName() const override;     // 4 / 5
	const char *SDK_THISCALL GetHelpText() const override; // 5 / 6
	bool SDK_THISCALL IsRegistered() const override;       // 6 / 7

	// Each stores the value, then tells the change callback and the engine's console-
	// variable interface, each with the text the variable had before. The text setter
	// does so also when the text is the same as before.
#if defined(SDK_DECLARE_OVERLOADS_GROUPED)
	virtual void SDK_THISCALL SetValue(int value);         // Windows 9
	virtual void SDK_THISCALL SetValue(float value);       // Windows 10
	virtual void SDK_THISCALL SetValue(const char *value); // Windows 11
#else
	virtual void SDK_THISCALL SetValue(const char *value); // Linux 10, Windows 11
	virtual void SDK_THISCALL SetValue(float value);       // Linux 11, Windows 10
	virtual void SDK_THISCALL SetValue(int value);         // Linux 12, Windows 9
#endif

	// Inline: every binary that reads a variable reads these fields itself.
	float GetFloat() const
	{
		return m_pParent->m_fValue;
	}
	int GetInt() const
	{
		return m_pParent->m_nValue;
	}
	bool GetBool() const
	{
		return GetInt() != 0;
	}
	const char *GetString() const
	{
		if ((m_nFlags & FCVAR_NEVER_AS_STRING) != 0)
			return "FCVAR_NEVER_AS_STRING";
		return m_pParent->m_pszString != 0 ? m_pParent->m_pszString : "";
	}
	const char *GetDefault() const
	{
		return m_pParent->m_pszDefaultValue;
	}

	// Sets the default text again, as SetValue does.
	void Revert();

protected:
	void SDK_THISCALL Init() override; // 8 / 9

private:
	virtual void SDK_THISCALL InternalSetValue(const char *value);    // 12 / 13
	virtual void SDK_THISCALL InternalSetFloatValue(float fNewValue); // 13 / 14
	virtual void SDK_THISCALL InternalSetIntValue(int nValue);        // 14 / 15
	// Holds value within the bounds that are set; true when it changed.
	virtual bool SDK_THISCALL ClampValue(float &value); // 15 / 16
	// Stores the text, then runs the change callback and the global one.
	virtual void SDK_THISCALL ChangeStringValue(const char *tempVal); // 16 / 17

	using ConCommandBase::Create;
	virtual void SDK_THISCALL Create(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString,
		bool bMin, float fMin, bool bMax, float fMax,
		FnChangeCallback callback); // 17 / 18

	ConVar *m_pParent;                   // +0x18, this, or the variable first registered under the name
	const char *m_pszDefaultValue;       // +0x1C
	char *m_pszString;                   // +0x20
	int m_StringLength;                  // +0x24, allocated size of m_pszString
	float m_fValue;                      // +0x28
	int m_nValue;                        // +0x2C
	bool m_bHasMin;                      // +0x30
	float m_fMinVal;                     // +0x34
	bool m_bHasMax;                      // +0x38
	float m_fMaxVal;                     // +0x3C
	FnChangeCallback m_fnChangeCallback; // +0x40
};

class ConCommandBaseMgr
{
public:
	// Makes pAccessor the module's accessor and walks the module's list, newest first,
	// running each item's Init. The next link is read before Init runs, since the accessor
	// may clear it.
	static void OneTimeInit(IConCommandBaseAccessor *pAccessor);
};

class ICvar;
// The console-variable interface that variables report their changes to, or null. Each
// module links one of the two ways of reaching it: the interface handed over by the
// library connection (convar_interface_connected.cpp) or vstdlib's GetCVarIF
// (convar_interface_vstdlib.cpp).
ICvar *ConVar_ChangeNotifier();

#endif // TIER1_CONVAR_H
