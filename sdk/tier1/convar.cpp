/*
 * Implements console commands and variables and their handover to the host. Each item links itself
 * into a static list when created; OneTimeInit later stores the accessor and registers the listed
 * items, and items created after that register at once. A variable keeps its value as text, float
 * and integer. Its setters go through the parent variable, apply the bounds, store the numbers and
 * then replace the text, and that last step is what runs the change callbacks.
 */
#include <limits.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "convar.h"
#include "convar_number.h"
#include "icvar.h"

// Both pointers are constant-initialized, so static items in any source file can link themselves
// in whatever order their constructors run.
ConCommandBase *ConCommandBase::s_pConCommandBases = nullptr;
IConCommandBaseAccessor *ConCommandBase::s_pAccessor = nullptr;

namespace
{
const char s_EmptyText[] = "";

// Truncates toward zero; values beyond int's range are held at its ends.
int TruncateToInt(float value)
{
	if (!(value > static_cast<float>(INT_MIN))) // also NaN
		return value != value ? 0 : INT_MIN;
	// INT_MAX rounds up to 2147483648 as a float, so >= is needed to catch that value, which no
	// longer fits an int. The next lower float, 2147483520, still converts.
	if (value >= static_cast<float>(INT_MAX))
		return INT_MAX;
	return static_cast<int>(value);
}
} // namespace

ConCommandBase::ConCommandBase()
	: m_pNext(nullptr), m_bRegistered(false), m_pszName(nullptr), m_pszHelpString(s_EmptyText), m_nFlags(0)
{
}

ConCommandBase::ConCommandBase(const char *pName, const char *pHelpString, int flags)
	: m_pNext(nullptr), m_bRegistered(false), m_pszName(nullptr), m_pszHelpString(s_EmptyText), m_nFlags(0)
{
	Create(pName, pHelpString, flags);
}

ConCommandBase::~ConCommandBase()
{
	// An item that is gone must not stay reachable from the module's list; registration may
	// have cut the list short, so the item is unlinked only where it is still found.
	for (ConCommandBase **ppLink = &s_pConCommandBases; *ppLink != nullptr; ppLink = &(*ppLink)->m_pNext)
	{
		// ppLink addresses the link that leads to the item, so removing the head needs no special
		// case.
		if (*ppLink == this)
		{
			*ppLink = m_pNext;
			break;
		}
	}
}

void ConCommandBase::Create(const char *pName, const char *pHelpString, int flags)
{
	m_bRegistered = false;
	// The name and help text are kept as pointers, not copied, so they must outlive the item.
	m_pszName = pName;
	m_pszHelpString = pHelpString != nullptr ? pHelpString : s_EmptyText;
	m_nFlags = flags;
	if ((flags & FCVAR_UNREGISTERED) == 0)
		AddToList(this);
	else
		m_pNext = nullptr;
	// Made after the module's items were handed over: this one goes at once.
	if (s_pAccessor != nullptr)
		Init();
}

void ConCommandBase::Init()
{
	if (s_pAccessor == nullptr || m_bRegistered)
		return;
	// The registered mark is set only after this call returns; it is what keeps a second Init from
	// registering the item again.
	s_pAccessor->RegisterConCommandBase(this);
	m_bRegistered = true;
}

void ConCommandBase::AddToList(ConCommandBase *pVar)
{
	// Items go in at the front, so creating A, B, C gives the list C, B, A.
	pVar->m_pNext = s_pConCommandBases;
	s_pConCommandBases = pVar;
}

// Returns null when memory runs out. pFrom must not be null, and the caller releases the copy with
// delete[].
char *ConCommandBase::CopyString(const char *pFrom)
{
	const size_t length = strlen(pFrom);
	char *pCopy = new (std::nothrow) char[length + 1];
	if (pCopy != nullptr)
		memcpy(pCopy, pFrom, length + 1);
	return pCopy;
}

bool ConCommandBase::IsCommand() const
{
	return true;
}

bool ConCommandBase::IsBitSet(int flag) const
{
	// One shared bit is enough: asking for 6 on an item with flags 2 gives true.
	return (flag & m_nFlags) != 0;
}

void ConCommandBase::AddFlags(int flags)
{
	m_nFlags |= flags;
}

const char *ConCommandBase::GetName() const
{
	return m_pszName;
}

const char *ConCommandBase::GetHelpText() const
{
	return m_pszHelpString;
}

bool ConCommandBase::IsRegistered() const
{
	return m_bRegistered;
}

namespace
{
// Stands in for a missing completion function, so AutoCompleteSuggest can call without a null test
// and gets zero suggestions.
int NoCompletion(const char *, char[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	return 0;
}
} // namespace

ConCommand::ConCommand(const char *pName, FnCommandCallback callback, const char *pHelpString, int flags,
	FnCommandCompletionCallback completionFunc)
	: m_fnCommandCallback(nullptr), m_fnCompletionCallback(NoCompletion), m_bHasCompletionCallback(false)
{
	Create(pName, callback, pHelpString, flags, completionFunc);
}

void ConCommand::Create(const char *pName, FnCommandCallback callback, const char *pHelpString, int flags,
	FnCommandCompletionCallback completionFunc)
{
	m_fnCommandCallback = callback;
	m_fnCompletionCallback = completionFunc != nullptr ? completionFunc : NoCompletion;
	m_bHasCompletionCallback = completionFunc != nullptr;
	// Comes last because it may register the command at once, and the callbacks must be in place
	// by then.
	ConCommandBase::Create(pName, pHelpString, flags);
}

bool ConCommand::IsCommand() const
{
	return true;
}

int ConCommand::AutoCompleteSuggest(
	const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	return m_fnCompletionCallback(partial, commands);
}

bool ConCommand::CanAutoComplete()
{
	return m_bHasCompletionCallback;
}

void ConCommand::Dispatch()
{
	if (m_fnCommandCallback != nullptr)
		m_fnCommandCallback();
}

ConVar::ConVar(const char *pName, const char *pDefaultValue, int flags)
{
	Create(pName, pDefaultValue, flags, nullptr, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString)
{
	Create(pName, pDefaultValue, flags, pHelpString, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, bool bMin, float fMin,
	bool bMax, float fMax)
{
	Create(pName, pDefaultValue, flags, pHelpString, bMin, fMin, bMax, fMax, nullptr);
}

ConVar::ConVar(
	const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, FnChangeCallback callback)
{
	Create(pName, pDefaultValue, flags, pHelpString, false, 0.0f, false, 0.0f, callback);
}

ConVar::ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, bool bMin, float fMin,
	bool bMax, float fMax, FnChangeCallback callback)
{
	Create(pName, pDefaultValue, flags, pHelpString, bMin, fMin, bMax, fMax, callback);
}

ConVar::~ConVar()
{
	// Only the current text is owned; the default text belongs to whoever created the variable.
	delete[] m_pszString;
	m_pszString = nullptr;
}

void ConVar::Create(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString, bool bMin,
	float fMin, bool bMax, float fMax, FnChangeCallback callback)
{
	// A variable is its own parent, so the accessors that go through m_pParent work on this
	// object.
	m_pParent = this;
	m_pszDefaultValue = pDefaultValue != nullptr ? pDefaultValue : s_EmptyText;
	// Creating a variable sets its default without telling anyone.
	m_pszString = CopyString(m_pszDefaultValue);
	// Counts the terminator, so "10" gives 3. It is 0 when the copy failed.
	m_StringLength = m_pszString != nullptr ? static_cast<int>(strlen(m_pszString)) + 1 : 0;
	m_bHasMin = bMin;
	m_fMinVal = fMin;
	m_bHasMax = bMax;
	m_fMaxVal = fMax;
	m_fnChangeCallback = callback;
	const ConVarNumber number = ConVar_ReadNumber(m_pszDefaultValue);
	m_fValue = number.m_fValue;
	m_nValue = number.m_nValue;
	// All value fields are filled before this call, since it may hand the variable to the accessor
	// immediately.
	ConCommandBase::Create(pName, pHelpString, flags);
}

bool ConVar::IsCommand() const
{
	return false;
}

bool ConVar::IsBitSet(int flag) const
{
	return (flag & m_pParent->m_nFlags) != 0;
}

void ConVar::AddFlags(int flags)
{
	m_pParent->m_nFlags |= flags;
}

const char *ConVar::GetName() const
{
	// The base class is named explicitly: the parent is normally this same object, and a plain
	// GetName would call itself without end.
	return m_pParent->ConCommandBase::GetName();
}

const char *ConVar::GetHelpText() const
{
	return m_pParent->ConCommandBase::GetHelpText();
}

bool ConVar::IsRegistered() const
{
	return m_pParent->ConCommandBase::IsRegistered();
}

void ConVar::Init()
{
	ConCommandBase::Init();
}

void ConVar::SetValue(const char *value)
{
	m_pParent->InternalSetValue(value);
}

void ConVar::SetValue(float value)
{
	m_pParent->InternalSetFloatValue(value);
}

void ConVar::SetValue(int value)
{
	m_pParent->InternalSetIntValue(value);
}

void ConVar::Revert()
{
	// Takes the text route, so the default passes through the bounds and the callbacks run as for
	// any other text.
	m_pParent->SetValue(m_pParent->m_pszDefaultValue);
}

void ConVar::InternalSetValue(const char *value)
{
	const char *pText = value != nullptr ? value : s_EmptyText;
	ConVarNumber number = ConVar_ReadNumber(pText);
	char clamped[64];
	// With a maximum of 10, setting "25" stores the float 10, the integer 10 and the text
	// "10.000000". Without a clamp, the text is kept exactly as given.
	if (ClampValue(number.m_fValue))
	{
		// A clamped value is stored as the bound's text.
		snprintf(clamped, sizeof(clamped), "%f", static_cast<double>(number.m_fValue));
		pText = clamped;
		number.m_nValue = TruncateToInt(number.m_fValue);
	}
	// The numbers are stored before the text changes, so a callback already reads the new value.
	m_fValue = number.m_fValue;
	m_nValue = number.m_nValue;
	// With this flag the text stays as it was and no callback runs, since callbacks are called
	// only from ChangeStringValue.
	if ((m_nFlags & FCVAR_NEVER_AS_STRING) == 0)
		ChangeStringValue(pText);
}

void ConVar::InternalSetFloatValue(float fNewValue)
{
	// An unchanged number causes no callbacks, unlike the text setter, which has no such test.
	if (fNewValue == m_fValue)
		return;
	ClampValue(fNewValue);
	m_fValue = fNewValue;
	m_nValue = TruncateToInt(fNewValue);
	if ((m_nFlags & FCVAR_NEVER_AS_STRING) == 0)
	{
		char text[64];
		snprintf(text, sizeof(text), "%f", static_cast<double>(m_fValue));
		ChangeStringValue(text);
	}
}

void ConVar::InternalSetIntValue(int nValue)
{
	if (nValue == m_nValue)
		return;
	// Floats hold whole numbers exactly only up to 16777216: for 16777217 the float is rounded,
	// while the integer keeps the full value.
	float fValue = static_cast<float>(nValue);
	// With a maximum of 10.5, setting 20 stores the float 10.5, the integer 10 and the text "10".
	if (ClampValue(fValue))
		nValue = TruncateToInt(fValue);
	m_fValue = fValue;
	m_nValue = nValue;
	if ((m_nFlags & FCVAR_NEVER_AS_STRING) == 0)
	{
		char text[32];
		snprintf(text, sizeof(text), "%d", m_nValue);
		ChangeStringValue(text);
	}
}

// Changes value in place and returns true only if a bound replaced it. The bounds themselves are
// allowed, and NaN passes because both comparisons fail.
bool ConVar::ClampValue(float &value)
{
	if (m_bHasMin && value < m_fMinVal)
	{
		value = m_fMinVal;
		return true;
	}
	if (m_bHasMax && value > m_fMaxVal)
	{
		value = m_fMaxVal;
		return true;
	}
	return false;
}

void ConVar::ChangeStringValue(const char *tempVal)
{
	const int length = static_cast<int>(strlen(tempVal)) + 1;
	// The old text stays whole for the callbacks: the new one goes into a fresh buffer.
	char *pNew = new (std::nothrow) char[length > m_StringLength ? length : m_StringLength];
	if (pNew == nullptr)
		return; // out of memory: the variable keeps its text
	memcpy(pNew, tempVal, static_cast<size_t>(length));
	char *pOld = m_pszString;
	m_pszString = pNew;
	// This is the buffer capacity, which only grows: "10.000000" raises it from 3 to 10, and a
	// later "5" still gets 10 bytes.
	if (length > m_StringLength)
		m_StringLength = length;

	const char *pOldText = pOld != nullptr ? pOld : s_EmptyText;
	// The variable's own callback runs before the global one. If it sets the variable again, the
	// nested call frees only the buffer it replaces, so pOldText here stays valid.
	if (m_fnChangeCallback != nullptr)
		m_fnChangeCallback(this, pOldText);
	if (ICvar *pCvar = ConVar_ChangeNotifier())
		pCvar->CallGlobalChangeCallback(this, pOldText);
	// The old text is valid only during the callbacks; one that needs it later must copy it.
	delete[] pOld;
}

void ConCommandBaseMgr::OneTimeInit(IConCommandBaseAccessor *pAccessor)
{
	// Must be stored before the loop, because Init does nothing without an accessor.
	ConCommandBase::s_pAccessor = pAccessor;
	ConCommandBase *pCur = ConCommandBase::s_pConCommandBases;
	while (pCur != nullptr)
	{
		// The next item is read first because registration may relink m_pNext.
		ConCommandBase *pNext = pCur->m_pNext;
		pCur->Init();
		pCur = pNext;
	}
}
