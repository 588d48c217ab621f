#include <limits.h>
#include <math.h>
#include <new>
#include <string.h>

#include "convar.h"
#include "icvar.h"

ConCommandBase *ConCommandBase::s_pConCommandBases = nullptr;

namespace
{
bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Truncates toward zero; values beyond int's range are held at its ends.
int TruncateToInt(double value)
{
	if (value >= static_cast<double>(INT_MAX))
		return INT_MAX;
	if (value <= static_cast<double>(INT_MIN))
		return INT_MIN;
	return static_cast<int>(value);
}

char *CopyText(const char *pText)
{
	const size_t length = strlen(pText);
	char *pCopy = new (std::nothrow) char[length + 1];
	if (pCopy != nullptr)
		memcpy(pCopy, pText, length + 1);
	return pCopy;
}
} // namespace

double ConVar_ParseNumber(const char *pText)
{
	const char *p = pText;
	while (IsBlank(*p))
		++p;

	bool bNegative = false;
	if (*p == '+' || *p == '-')
		bNegative = *p++ == '-';

	double value = 0.0;
	bool bAnyDigit = false;
	for (; IsDigit(*p); ++p, bAnyDigit = true)
		value = value * 10.0 + (*p - '0');
	if (*p == '.')
	{
		double scale = 0.1;
		for (++p; IsDigit(*p); ++p, scale *= 0.1, bAnyDigit = true)
			value += (*p - '0') * scale;
	}

	if (bAnyDigit && (*p == 'e' || *p == 'E'))
	{
		const char *pExponent = p + 1;
		bool bNegativeExponent = false;
		if (*pExponent == '+' || *pExponent == '-')
			bNegativeExponent = *pExponent++ == '-';
		if (IsDigit(*pExponent))
		{
			int exponent = 0;
			for (; IsDigit(*pExponent); ++pExponent)
			{
				if (exponent < 10000) // far past double's range either way
					exponent = exponent * 10 + (*pExponent - '0');
			}
			value *= pow(10.0, bNegativeExponent ? -exponent : exponent);
		}
	}
	return bNegative ? -value : value;
}

ConCommandBase::ConCommandBase(const char *pName, const char *pHelpString, int flags)
	: m_pNext(s_pConCommandBases), m_bRegistered(false), m_pszName(pName),
	  m_pszHelpString(pHelpString != nullptr ? pHelpString : ""), m_nFlags(flags)
{
	s_pConCommandBases = this;
}

ConCommandBase::~ConCommandBase()
{
	// An item that is gone must not stay reachable from the list; registration may have
	// cut the list short, so the item is unlinked only where it is still found.
	for (ConCommandBase **ppLink = &s_pConCommandBases; *ppLink != nullptr; ppLink = &(*ppLink)->m_pNext)
	{
		if (*ppLink == this)
		{
			*ppLink = m_pNext;
			break;
		}
	}
}

bool ConCommandBase::IsFlagSet(int flag) const
{
	return (m_nFlags & flag) != 0;
}

void ConCommandBase::AddFlags(int flags)
{
	m_nFlags |= flags;
}

int ConCommandBase::GetFlags() const
{
	return m_nFlags;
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

ConCommandBase *ConCommandBase::GetNext() const
{
	return m_pNext;
}

void ConCommandBase::SetNext(ConCommandBase *pNext)
{
	m_pNext = pNext;
}

ConCommandBase *ConCommandBase::GetModuleList()
{
	return s_pConCommandBases;
}

ConVar::ConVar(const char *pName, const char *pDefaultValue, int flags, const char *pHelpString,
	FnChangeCallback callback)
	: ConCommandBase(pName, pHelpString, flags), m_pszString(nullptr),
	  m_pszDefaultValue(pDefaultValue != nullptr ? pDefaultValue : ""), m_nValue(0), m_fnChangeCallback(callback)
{
	// Creating a variable sets its default without telling anyone.
	m_pszString = CopyText(m_pszDefaultValue);
	m_nValue = TruncateToInt(ConVar_ParseNumber(m_pszDefaultValue));
}

ConVar::~ConVar()
{
	delete[] m_pszString;
}

bool ConVar::IsCommand() const
{
	return false;
}

void ConVar::SetValue(const char *pValue)
{
	if (pValue == nullptr)
		pValue = "";
	char *pNew = CopyText(pValue);
	if (pNew == nullptr)
		return; // out of memory: the variable keeps its text

	char *pOld = m_pszString;
	m_pszString = pNew;
	m_nValue = TruncateToInt(ConVar_ParseNumber(pNew));

	const char *pOldText = pOld != nullptr ? pOld : "";
	if (m_fnChangeCallback != nullptr)
		m_fnChangeCallback(this, pOldText);
	if (ICvar *pCvar = ConVar_ChangeNotifier())
		pCvar->CallGlobalChangeCallbacks(this, pOldText);
	delete[] pOld;
}

const char *ConVar::GetString() const
{
	if (IsFlagSet(FCVAR_NEVER_AS_STRING))
		return "FCVAR_NEVER_AS_STRING";
	return m_pszString != nullptr ? m_pszString : "";
}

const char *ConVar::GetDefault() const
{
	return m_pszDefaultValue;
}

int ConVar::GetInt() const
{
	return m_nValue;
}

ConCommand::ConCommand(const char *pName, FnCommandCallback callback, const char *pHelpString, int flags)
	: ConCommandBase(pName, pHelpString, flags), m_fnCommandCallback(callback)
{
}

bool ConCommand::IsCommand() const
{
	return true;
}

void ConCommand::Dispatch()
{
	if (m_fnCommandCallback != nullptr)
		m_fnCommandCallback();
}

void ConCommandBaseMgr::OneTimeInit(IConCommandBaseAccessor *pAccessor)
{
	ConCommandBase *pCur = ConCommandBase::s_pConCommandBases;
	while (pCur != nullptr)
	{
		ConCommandBase *pNext = pCur->m_pNext;
		if (!pCur->m_bRegistered)
		{
			pAccessor->RegisterConCommandBase(pCur);
			pCur->m_bRegistered = true;
		}
		pCur = pNext;
	}
}
