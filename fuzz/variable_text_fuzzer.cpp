// Variable texts through the text reader and through quenchline's registered variables,
// set and read as the engine does (raw slots and fields). The tree is built with the
// float-cast check, so a conversion past a type's range ends the run; each text is also
// checked against the C library's reading wherever both read the same syntax.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console_item_slots.h"
#include "console_items.h"
#include "console_registration.h"
#include "facts_registry.h"
#include "icvar.h"
#include "recording_cvar.h"
#include "tier1/convar_number.h"
#include "tier1/tier1.h"

namespace
{
namespace abi = console_item_slots;

RecordingCvar g_Cvar;
FactsRegistry g_EngineList;
// A variable with bounds, which the plain items do not have, for the clamping path.
ConVar g_Bounded("fuzz_bounded", "0", 0, "", true, -10.0f, true, 10.0f);

void *Factory(const char *pName, int *)
{
	return std::strcmp(pName, VENGINE_CVAR_INTERFACE_VERSION_003) == 0 ? static_cast<ICvar *>(&g_Cvar) : nullptr;
}

void Fail(const std::string &text, const char *pWhat, double expected, double got)
{
	std::fprintf(stderr, "\"%s\": %s: expected %.17g, got %.17g\n", text.c_str(), pWhat, expected, got);
	std::abort();
}

// Hexadecimal, "inf" and "nan" read as numbers to the C library only.
bool SameSyntaxAsTheCLibrary(const std::string &text)
{
	return text.find_first_of("xXiInN") == std::string::npos;
}

void CheckAgainstTheCLibrary(const std::string &text, const ConVarNumber &number)
{
	const double reference = std::strtod(text.c_str(), nullptr);
	if (reference >= 2147483648.0)
	{
		if (number.m_nValue != INT32_MAX)
			Fail(text, "integer held at its top", INT32_MAX, number.m_nValue);
	}
	else if (reference <= -2147483649.0)
	{
		if (number.m_nValue != INT32_MIN)
			Fail(text, "integer held at its bottom", INT32_MIN, number.m_nValue);
	}
	else if (std::fabs(reference - std::round(reference)) > 1e-6)
	{
		// Not close to a whole number: the double's truncation is the exact one.
		if (number.m_nValue != static_cast<int>(std::trunc(reference)))
			Fail(text, "truncated integer", std::trunc(reference), number.m_nValue);
	}
	if (std::fabs(reference) <= FLT_MAX * 0.999)
	{
		const double expected = static_cast<float>(reference);
		if (std::fabs(number.m_fValue - expected) > std::fabs(expected) * 1e-6 + FLT_MIN)
			Fail(text, "float value", expected, number.m_fValue);
	}
	else if (std::fabs(reference) > FLT_MAX * 1.001 && !std::isinf(number.m_fValue))
		Fail(text, "float past its range", reference, number.m_fValue);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	g_Cvar.pEngineList = &g_EngineList;
	g_pCVar = &g_Cvar;
	RegisterConsoleItems(Factory);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	// The console hands a variable one line of text, without NUL bytes.
	const std::string text(reinterpret_cast<const char *>(pData), strnlen(reinterpret_cast<const char *>(pData), size));
	const ConVarNumber number = ConVar_ReadNumber(text.c_str());
	if (std::isnan(number.m_fValue))
		Fail(text, "float value is a number", 0.0, number.m_fValue);
	if (SameSyntaxAsTheCLibrary(text))
		CheckAgainstTheCLibrary(text, number);

	for (const char *pName : {"qln_enable", "qln_log"})
	{
		void *pVar = g_EngineList.Find(pName);
		abi::SetValue(pVar, text.c_str());
		if (abi::GetInt(pVar) != number.m_nValue)
			Fail(text, pName, number.m_nValue, abi::GetInt(pVar));
		if (std::strcmp(abi::GetString(pVar), text.c_str()) != 0)
			Fail(text, "stored text", 0.0, 1.0);
	}
	if (qln_enable.GetInt() != number.m_nValue)
		Fail(text, "the module's own reading", number.m_nValue, qln_enable.GetInt());

	abi::SetValue(&g_Bounded, text.c_str());
	const float bounded = abi::GetFloat(&g_Bounded);
	if (!(bounded >= -10.0f && bounded <= 10.0f) || abi::GetInt(&g_Bounded) < -10 || abi::GetInt(&g_Bounded) > 10)
		Fail(text, "bounded value", number.m_fValue, bounded);
	return 0;
}
