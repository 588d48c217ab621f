#include <string.h>

#include "number_warning.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// Enough to recognise what was typed; a longer text is cut, so the line stays short.
const int SHOWN_TEXT_LENGTH = 64;

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Moves p past the digits there and says whether there was one.
bool SkipDigits(const char *&p)
{
	const char *pStart = p;
	while (IsDigit(*p))
		++p;
	return p != pStart;
}
} // namespace

bool IsWholeNumberText(const char *pText)
{
	const char *p = pText;
	while (IsBlank(*p))
		++p;
	if (*p == '+' || *p == '-')
		++p;
	bool bAnyDigit = SkipDigits(p);
	if (*p == '.')
	{
		++p;
		bAnyDigit = SkipDigits(p) || bAnyDigit;
	}
	if (!bAnyDigit)
		return false;
	if (*p == 'e' || *p == 'E')
	{
		++p;
		if (*p == '+' || *p == '-')
			++p;
		if (!SkipDigits(p))
			return false;
	}
	while (IsBlank(*p))
		++p;
	return *p == '\0';
}

void WarnUnlessNumber(ConVar *pVar, const char *pOldText)
{
	const char *pText = pVar->GetString();
	if ((pOldText != nullptr && strcmp(pText, pOldText) == 0) || IsWholeNumberText(pText))
		return;
	const bool bCut = strlen(pText) > static_cast<size_t>(SHOWN_TEXT_LENGTH);
	Warning("%s \"%.*s%s\" is not a number; it reads as %d\n", pVar->GetName(), SHOWN_TEXT_LENGTH, pText,
		bCut ? "..." : "", pVar->GetInt());
}
