// Console items as the engine SDK gives them to a module: variables and commands, kept in
// a module-wide list in which the newest item comes first, and handed to the engine
// through an accessor.
#ifndef TIER1_CONVAR_H
#define TIER1_CONVAR_H

#include "platform.h"

class ConVar;
class ConCommandBase;
class ICvar;

#define FCVAR_NONE 0
// The variable's text reads as "FCVAR_NEVER_AS_STRING" instead of its value.
#define FCVAR_NEVER_AS_STRING (1 << 12)

// Called after a variable's text was set, with the text it had before.
typedef void (*FnChangeCallback)(ConVar *var, const char *pOldString);
// A command's handler; the words typed after the command are the engine's to keep.
typedef void (*FnCommandCallback)(void);

// Through which a module hands its console items to the engine.
class IConCommandBaseAccessor
{
public:
	virtual bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) = 0; // slot 0

protected:
	~IConCommandBaseAccessor() {}
};

class ConCommandBase
{
	DECLARE_DESTRUCTOR_SLOT(ConCommandBase) // slot 0; the item leaves the module list

	// Puts the item at the front of the module's list, unregistered.
	ConCommandBase(const char *pName, const char *pHelpString, int flags);
	ConCommandBase(const ConCommandBase &) = delete;
	ConCommandBase &operator=(const ConCommandBase &) = delete;

	virtual bool SDK_THISCALL IsCommand() const = 0;             // 1
	virtual bool SDK_THISCALL IsFlagSet(int flag) const;         // 2
	virtual void SDK_THISCALL AddFlags(int flags);               // 3
	virtual int SDK_THISCALL GetFlags() const;                   // 4
	virtual const char *SDK_THISCALL GetName() const;            // 5
	virtual const char *SDK_THISCALL GetHelpText() const;        // 6
	virtual bool SDK_THISCALL IsRegistered() const;              // 7
	virtual ConCommandBase *SDK_THISCALL GetNext() const;        // 8
	virtual void SDK_THISCALL SetNext(ConCommandBase *pNext);    // 9

	// The module's list, newest item first.
	static ConCommandBase *GetModuleList();

private:
	friend class ConCommandBaseMgr;

	ConCommandBase *m_pNext;
	bool m_bRegistered;
	const char *m_pszName;
	const char *m_pszHelpString;
	int m_nFlags;

	static ConCommandBase *s_pConCommandBases;
};

class ConVar : public ConCommandBase
{
public:
	ConVar(const char *pName, const char *pDefaultValue, int flags = 0, const char *pHelpString = "",
		FnChangeCallback callback = 0);
	~ConVar();

	bool SDK_THISCALL IsCommand() const override;                // 1

	// Stores the text, then tells the change callback and the engine's console-variable
	// interface, each with the text the variable had before. Runs also when the text is
	// the same as before.
	virtual void SDK_THISCALL SetValue(const char *pValue);      // 10
	virtual const char *SDK_THISCALL GetString() const;          // 11
	virtual const char *SDK_THISCALL GetDefault() const;         // 12

	// The text read as a decimal number, truncated toward zero and held within the range
	// of int: "0.9" reads 0, "-1.5" reads -1, "abc" reads 0.
	int GetInt() const;

private:
	char *m_pszString;
	const char *m_pszDefaultValue;
	int m_nValue;
	FnChangeCallback m_fnChangeCallback;
};

class ConCommand : public ConCommandBase
{
public:
	ConCommand(const char *pName, FnCommandCallback callback, const char *pHelpString = "", int flags = 0);

	bool SDK_THISCALL IsCommand() const override;                // 1
	// Runs the handler; the engine calls it when the command is issued.
	virtual void SDK_THISCALL Dispatch();                        // 10

private:
	FnCommandCallback m_fnCommandCallback;
};

class ConCommandBaseMgr
{
public:
	// Passes every item of the module's list that is not yet registered to the accessor,
	// newest first, and marks it registered. The next link is read before the accessor
	// runs, so an accessor may clear it.
	static void OneTimeInit(IConCommandBaseAccessor *pAccessor);
};

// The console-variable interface that variables report their changes to, or null. Each
// module links one of the two ways of reaching it: the interface handed over by the
// library connection (convar_interface_connected.cpp) or vstdlib's GetCVarIF
// (convar_interface_vstdlib.cpp).
ICvar *ConVar_ChangeNotifier();

// Reads text as the engine does for a variable's numeric value: optional blanks, sign,
// decimal digits, fraction and exponent; anything else ends the number.
double ConVar_ParseNumber(const char *pText);

#endif // TIER1_CONVAR_H
