// Telling the operator when a console variable's text is not a number. Every module
// variable reads its text by the engine's number rule (tier1/convar_number.h), which gives
// "on" or "true" the value 0 without a word; the value stays what the rule gives, and the
// operator hears of it once.
#ifndef COMMON_NUMBER_WARNING_H
#define COMMON_NUMBER_WARNING_H

class ConVar;

// Whether the whole text is one number as the rule reads it: optional blanks, a sign,
// decimal digits with an optional fraction, an exponent with at least one digit, and
// blanks; "0.9", " 1 " and "1e3" are, "", "on", "1x", "0x10" and "1e" are not.
bool IsWholeNumberText(const char *pText);

// A change callback, or the first line of one, for a variable read by the number rule:
// when its text changed to one that is not wholly a number, one Warning names the variable,
// its text (at most 64 characters of it) and the value the rule reads:
//   qln_enable "on" is not a number; it reads as 0
void WarnUnlessNumber(ConVar *pVar, const char *pOldText);

#endif // COMMON_NUMBER_WARNING_H
