// Reads a console variable's text as the number it stands for. Defined for every input: no
// text, however long or however large its exponent, reaches a conversion that overflows.
#ifndef TIER1_CONVAR_NUMBER_H
#define TIER1_CONVAR_NUMBER_H

struct ConVarNumber
{
	// The nearest float; beyond float's range the infinity of that sign.
	float m_fValue;
	// Truncated toward zero from the exact decimal value, held within int's range.
	int m_nValue;
};

// Optional blanks, sign, decimal digits with an optional fraction, then an optional
// exponent; anything else ends the number, and text with no digit reads as 0. "0.9" reads
// 0, "-1.5" reads -1, "1e3" reads 1000, "0x10" reads 0, "abc" reads 0.
ConVarNumber ConVar_ReadNumber(const char *pText);

#endif // TIER1_CONVAR_NUMBER_H
