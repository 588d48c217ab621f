/*
 * Checks which texts count as numbers and what a console variable warns when it is given one that
 * does not. The first test puts a table of texts straight to IsWholeNumberText. The second hangs
 * WarnUnlessNumber on a live ConVar as its change callback and compares the captured console
 * output after each SetValue.
 */
#include <string>

#include <gtest/gtest.h>

#include "console_capture.h"
#include "number_warning.h"
#include "tier1/convar.h"

namespace
{
struct NumberTextCase
{
	const char *text;
	bool number;
};

// The number rule's own shapes (tier1/convar_number.h) are numbers; anything it stops
// reading before the end, or that has no digit, is not.
const NumberTextCase kNumberTexts[] = {
	{"1", true},
	{"0", true},
	{"-1", true},
	{"+7", true},
	{"0.9", true},
	{".5", true},
	{"5.", true},
	{"1e3", true},
	{"1E-3", true},
	{"2.5e+10", true},
	{" 1", true},
	{"1 ", true},
	{"\t-0\n", true},
	{"", false},
	{" ", false},
	{"on", false},
	{"true", false},
	{"1x", false},
	{"0x10", false},
	{"1e", false},
	{"1e+", false},
	{".", false},
	{"-", false},
	{"1 2", false},
	{"inf", false},
	{"nan", false},
	{"1,5", false},
};

TEST(NumberWarning, TextIsANumberOnlyWhenTheRuleReadsItWhole)
{
	for (const NumberTextCase &c : kNumberTexts)
		EXPECT_EQ(IsWholeNumberText(c.text), c.number) << '"' << c.text << '"';
}

struct WarningCase
{
	std::string text;
	std::string warning; // exactly, after the variable's name
};

// A text of 64 characters is quoted whole, while one of 65 is cut to 64 and followed by three
// dots. An empty warning means the text is a number and nothing may be printed.
const WarningCase kWarnings[] = {
	{"on", " \"on\" is not a number; it reads as 0\n"},
	{"true", " \"true\" is not a number; it reads as 0\n"},
	{"1x", " \"1x\" is not a number; it reads as 1\n"},
	{"", " \"\" is not a number; it reads as 0\n"},
	{"-3abc", " \"-3abc\" is not a number; it reads as -3\n"},
	{std::string(64, 'y'), " \"" + std::string(64, 'y') + "\" is not a number; it reads as 0\n"},
	{std::string(65, 'y'), " \"" + std::string(64, 'y') + "...\" is not a number; it reads as 0\n"},
	{"1", ""},
	{"0.9", ""},
};

TEST(NumberWarning, ChangedTextThatIsNoNumberGetsOneWarningWithItsValue)
{
	ConsoleCapture console;
	ConVar variable("number_warning_probe", "1", FCVAR_UNREGISTERED, "", WarnUnlessNumber);
	for (const WarningCase &c : kWarnings)
	{
		// No case uses 7, so setting the case's text next is a real change; whatever this step
		// printed is cleared first.
		variable.SetValue("7");
		console.Clear();
		variable.SetValue(c.text.c_str());
		EXPECT_EQ(console.warnings, c.warning.empty() ? "" : "number_warning_probe" + c.warning) << c.text;
		EXPECT_EQ(console.messages, "");
		// The same text again is no change.
		console.Clear();
		variable.SetValue(c.text.c_str());
		EXPECT_EQ(console.warnings, "") << c.text;
	}
}
} // namespace
