#include <float.h>
#include <limits.h>
#include <math.h>

#include "convar_number.h"

namespace
{
// Significant digits kept: more than a float or an int can tell apart, so the digits that
// are dropped change neither value.
const int MAX_KEPT_DIGITS = 40;
// Exponents are held here at most: far past every range either way, and far from overflow.
const long long EXPONENT_LIMIT = 1000000000LL;

bool IsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

long long HoldExponent(long long exponent)
{
	if (exponent > EXPONENT_LIMIT)
		return EXPONENT_LIMIT;
	if (exponent < -EXPONENT_LIMIT)
		return -EXPONENT_LIMIT;
	return exponent;
}

// The text's digits as digits[0..count) times ten to the power of exponent, with no
// leading zero in digits.
struct Decimal
{
	bool bNegative;
	char digits[MAX_KEPT_DIGITS];
	int count;
	long long exponent;
};

void KeepDigit(Decimal &number, char digit, bool bFraction)
{
	if (number.count == 0 && digit == '0')
	{
		if (bFraction)
			number.exponent = HoldExponent(number.exponent - 1);
		return;
	}
	if (number.count < MAX_KEPT_DIGITS)
	{
		number.digits[number.count++] = static_cast<char>(digit - '0');
		if (bFraction)
			number.exponent = HoldExponent(number.exponent - 1);
	}
	else if (!bFraction)
		number.exponent = HoldExponent(number.exponent + 1);
}

Decimal Parse(const char *p)
{
	Decimal number = {};
	while (IsBlank(*p))
		++p;
	if (*p == '+' || *p == '-')
		number.bNegative = *p++ == '-';

	bool bAnyDigit = false;
	for (; IsDigit(*p); ++p, bAnyDigit = true)
		KeepDigit(number, *p, false);
	if (*p == '.')
	{
		for (++p; IsDigit(*p); ++p, bAnyDigit = true)
			KeepDigit(number, *p, true);
	}
	if (!bAnyDigit)
	{
		number.count = 0;
		return number;
	}

	if (*p == 'e' || *p == 'E')
	{
		const char *pExponent = p + 1;
		bool bNegativeExponent = false;
		if (*pExponent == '+' || *pExponent == '-')
			bNegativeExponent = *pExponent++ == '-';
		long long written = 0;
		for (; IsDigit(*pExponent); ++pExponent)
			written = HoldExponent(written * 10 + (*pExponent - '0'));
		number.exponent = HoldExponent(number.exponent + (bNegativeExponent ? -written : written));
	}
	return number;
}

int TruncatedInt(const Decimal &number)
{
	if (number.count == 0)
		return 0;
	// Digits before the decimal point.
	const long long integerDigits = number.count + number.exponent;
	if (integerDigits <= 0)
		return 0;
	if (integerDigits > 10) // at least 10^10, past int's range
		return number.bNegative ? INT_MIN : INT_MAX;
	long long magnitude = 0;
	for (int i = 0; i < integerDigits; ++i)
		magnitude = magnitude * 10 + (i < number.count ? number.digits[i] : 0);
	if (number.bNegative)
		return magnitude >= -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
	return magnitude >= INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

float NearestFloat(const Decimal &number)
{
	const float fZero = number.bNegative ? -0.0f : 0.0f;
	if (number.count == 0)
		return fZero;
	// Nineteen digits fit an unsigned 64-bit mantissa; the rest lie below float's precision.
	const int used = number.count < 19 ? number.count : 19;
	unsigned long long mantissa = 0;
	for (int i = 0; i < used; ++i)
		mantissa = mantissa * 10 + static_cast<unsigned long long>(number.digits[i]);
	const long long scale = number.exponent + (number.count - used);
	const long long magnitudeDigits = used + scale; // the value lies in [10^(m-1), 10^m)
	if (magnitudeDigits > 40)
		return number.bNegative ? -HUGE_VALF : HUGE_VALF;
	if (magnitudeDigits < -50)
		return fZero;
	// Both factors are finite here, and so is their product.
	const double value = static_cast<double>(mantissa) * pow(10.0, static_cast<double>(scale));
	if (value > static_cast<double>(FLT_MAX))
		return number.bNegative ? -HUGE_VALF : HUGE_VALF;
	const float fValue = static_cast<float>(value);
	return number.bNegative ? -fValue : fValue;
}
} // namespace

ConVarNumber ConVar_ReadNumber(const char *pText)
{
	const Decimal number = Parse(pText);
	ConVarNumber result;
	result.m_fValue = NearestFloat(number);
	result.m_nValue = TruncatedInt(number);
	return result;
}
