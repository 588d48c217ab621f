/*
 * Checks console variables and commands: how their text is read as a number, who hears of a
 * change, how items join and leave the global list, and how bounds and numeric setters rewrite the
 * stored text. RecordChange appends to g_CallbackTrace, and the change tests compare that trace
 * with what the RecordingCvar behind g_pCVar noted. The list tests create items while the module
 * has no accessor, then hand one to OneTimeInit and look at what it received. g_pCVar and the
 * accessor outlive a single test, so the fixtures set both back to null.
 */
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "recording_cvar.h"
#include "tier1/convar.h"
#include "tier1/convar_number.h"
#include "tier1/tier1.h"

namespace
{
struct IntegerCase
{
	// Borrowed pointer. The long cases point into the namespace-level strings below, so those must
	// stay alive while the tests run.
	const char *text;
	int expected;
};

class ConVarInteger : public testing::TestWithParam<IntegerCase>
{
};

// The number is derived from the text and does not replace it: "1e3" reads as 1000 while GetString
// still returns "1e3", even where the integer had to be held at INT_MAX.
TEST_P(ConVarInteger, ReadsTextAsDecimalTruncatedTowardZero)
{
	ConVar var("test_integer", "0");
	var.SetValue(GetParam().text);
	EXPECT_EQ(var.GetInt(), GetParam().expected) << '"' << GetParam().text << '"';
	EXPECT_STREQ(var.GetString(), GetParam().text);
}

// About 1e300, which a double can still hold, so only the step to int has to be limited.
const std::string kLongNumber(300, '9');

// The digits alone are 1e-401 and the exponent alone is 1e400. Neither fits a double, though
// together they make 0.1, so the two parts cannot be converted separately and then multiplied.
const std::string kLongFraction = "0." + std::string(400, '0') + "1e400"; // 0.1
const std::string kLongMantissa = std::string(400, '9') + "e-400";        // just below 1
const std::string kLongInteger = "1" + std::string(400, '0') + "e-399";   // 10

// Reading stops at the first character that does not fit: "0x10" gives 0 and "1e" gives 1. "25e-1"
// is 2.5 and truncates to 2. The twenty nines after "0." would round to 1.0 as a double, yet 0 is
// expected, so truncation has to work on the decimal digits.
INSTANTIATE_TEST_SUITE_P(Texts, ConVarInteger,
	testing::Values(IntegerCase{"0", 0}, IntegerCase{"1", 1}, IntegerCase{"0.9", 0}, IntegerCase{"1.5", 1},
		IntegerCase{"-1", -1}, IntegerCase{"-1.5", -1}, IntegerCase{"abc", 0}, IntegerCase{"", 0}, IntegerCase{" 1", 1},
		IntegerCase{"\t7", 7}, IntegerCase{"+7", 7}, IntegerCase{"2abc", 2}, IntegerCase{".5", 0},
		IntegerCase{"1e3", 1000}, IntegerCase{"1e", 1}, IntegerCase{"25e-1", 2}, IntegerCase{"0x10", 0},
		IntegerCase{"-0", 0}, IntegerCase{"2147483647", INT_MAX}, IntegerCase{"-2147483648", INT_MIN},
		IntegerCase{"2147483648", INT_MAX}, IntegerCase{"999999999999", INT_MAX}, IntegerCase{"-999999999999", INT_MIN},
		IntegerCase{"1e99999", INT_MAX}, IntegerCase{kLongNumber.c_str(), INT_MAX},
		// Past double's range: these read as NaN or as a lost digit before.
		IntegerCase{"0e400", 0}, IntegerCase{"-0e400", 0}, IntegerCase{"0e99999999999999999999", 0},
		IntegerCase{"1e-99999999999999999999", 0}, IntegerCase{"1e99999999999999999999", INT_MAX},
		IntegerCase{kLongFraction.c_str(), 0}, IntegerCase{kLongMantissa.c_str(), 0},
		IntegerCase{kLongInteger.c_str(), 10}, IntegerCase{"0.99999999999999999999", 0},
		IntegerCase{"2147483647.999999999999", INT_MAX}, IntegerCase{"-2147483648.5", INT_MIN}));

struct FloatCase
{
	const char *text;
	float expected;
};

// EXPECT_EQ compares floats exactly, so a result one step off fails. kLongMantissa truncates to 0
// as an integer, but the float nearest to it is 1.
TEST(ConVarNumber, FloatValueIsNearestOrInfinity)
{
	const FloatCase cases[] = {{"1.5", 1.5f}, {"-0.25", -0.25f}, {"1e3", 1000.0f}, {"3.4e38", 3.4e38f},
		{"1e39", HUGE_VALF}, {"-1e400", -HUGE_VALF}, {"1e-400", 0.0f}, {"0e400", 0.0f}, {kLongMantissa.c_str(), 1.0f},
		{kLongFraction.c_str(), 0.1f}, {"abc", 0.0f}};
	for (const FloatCase &c : cases)
		EXPECT_EQ(ConVar_ReadNumber(c.text).m_fValue, c.expected) << c.text;
}

std::vector<std::string> g_CallbackTrace;

// GetString is read inside the callback, so an entry such as "test_change:1->0" also shows that
// the new text was stored before the callback ran.
void RecordChange(ConVar *var, const char *pOldString)
{
	g_CallbackTrace.push_back(std::string(var->GetName()) + ":" + pOldString + "->" + var->GetString());
}

class ConVarChange : public testing::Test
{
protected:
	void SetUp() override
	{
		g_CallbackTrace.clear();
		g_pCVar = &m_Cvar;
	}
	// m_Cvar dies with the fixture, so the global must not keep its address.
	void TearDown() override { g_pCVar = nullptr; }

	RecordingCvar m_Cvar;
};

TEST_F(ConVarChange, CreationHoldsDefaultAndTellsNobody)
{
	ConVar var("test_default", "1.5", 0, "help", RecordChange);
	EXPECT_STREQ(var.GetString(), "1.5");
	EXPECT_STREQ(var.GetDefault(), "1.5");
	EXPECT_EQ(var.GetInt(), 1);
	EXPECT_STREQ(var.GetHelpText(), "help");
	EXPECT_FALSE(var.IsCommand());
	EXPECT_TRUE(g_CallbackTrace.empty());
	EXPECT_TRUE(m_Cvar.changes.empty());
}

// Setting text does not compare it with the old text: the second "0" is reported as 0->0. The
// numeric setters behave differently and skip an equal value.
TEST_F(ConVarChange, EverySetTellsCallbackThenEngineWithOldText)
{
	ConVar var("test_change", "1", 0, "", RecordChange);
	var.SetValue("0");
	var.SetValue("0");
	var.SetValue("1.5");
	const std::vector<std::string> expected = {"test_change:1->0", "test_change:0->0", "test_change:0->1.5"};
	EXPECT_EQ(g_CallbackTrace, expected);
	EXPECT_EQ(m_Cvar.changes, expected);
}

TEST_F(ConVarChange, WithoutEngineInterfaceOnlyCallbackRuns)
{
	// Undoes what SetUp stored. SetValue has to check for a null interface before reporting to it.
	g_pCVar = nullptr;
	ConVar var("test_offline", "1", 0, "", RecordChange);
	var.SetValue("2");
	EXPECT_EQ(g_CallbackTrace, std::vector<std::string>{"test_offline:1->2"});
	EXPECT_EQ(var.GetInt(), 2);
}

TEST(ConVarText, NeverAsStringFlagHidesText)
{
	ConVar var("test_hidden", "5", FCVAR_NEVER_AS_STRING);
	EXPECT_STREQ(var.GetString(), "FCVAR_NEVER_AS_STRING");
	EXPECT_EQ(var.GetInt(), 5);
}

int g_CommandRuns = 0;
void CountRun()
{
	++g_CommandRuns;
}

TEST(ConCommandDispatch, RunsHandler)
{
	ConCommand command("test_command", CountRun, "does a thing", 0);
	g_CommandRuns = 0;
	command.Dispatch();
	command.Dispatch();
	EXPECT_EQ(g_CommandRuns, 2);
	EXPECT_TRUE(command.IsCommand());
	EXPECT_STREQ(command.GetName(), "test_command");
}

// Hands items to a recording list and clears their next link, as a plugin's accessor may.
class ClearingAccessor : public IConCommandBaseAccessor
{
public:
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) override
	{
		received.push_back(pVar->GetName());
		// Since the link is cleared here, the walk must have fetched the following item before
		// this call, or it would end after the first one.
		pVar->SetNext(nullptr);
		return false; // the walk does not look at the answer
	}
	std::vector<std::string> received;
};

// The module's accessor outlives each test; it is dropped again afterwards, so that items
// made later are not handed over at once.
class ConCommandBaseList : public testing::Test
{
protected:
	void TearDown() override { ConCommandBaseMgr::OneTimeInit(nullptr); }

	static ClearingAccessor s_Accessor;
};
ClearingAccessor ConCommandBaseList::s_Accessor;

TEST_F(ConCommandBaseList, NewestFirstRegisteredOnceAndLateItemsAtOnce)
{
	// The accessor is static and still holds names from an earlier test.
	s_Accessor.received.clear();
	ConVar first("list_first", "0");
	ConCommand second("list_second", CountRun);
	// Made between second and third, yet third links straight to second: an item with this flag
	// stays out of the list.
	ConVar unlisted("list_unlisted", "0", FCVAR_UNREGISTERED);
	ConVar third("list_third", "0");
	ASSERT_EQ(ConCommandBase::GetCommands(), &third);
	EXPECT_EQ(third.GetNext(), &second);
	EXPECT_EQ(second.GetNext(), &first);
	EXPECT_EQ(unlisted.GetNext(), nullptr);

	ConCommandBaseMgr::OneTimeInit(&s_Accessor);
	const std::vector<std::string> newestFirst = {"list_third", "list_second", "list_first"};
	EXPECT_EQ(s_Accessor.received, newestFirst);
	EXPECT_TRUE(first.IsRegistered() && second.IsRegistered() && third.IsRegistered());
	EXPECT_FALSE(unlisted.IsRegistered());

	// With the accessor known, a new item goes over as it is made, and only once.
	s_Accessor.received.clear();
	ConVar late("list_late", "0");
	EXPECT_EQ(s_Accessor.received, std::vector<std::string>{"list_late"});
	EXPECT_TRUE(late.IsRegistered());
	// A second walk has to pass over items already marked as registered, or "list_late" would
	// appear twice.
	ConCommandBaseMgr::OneTimeInit(&s_Accessor);
	EXPECT_EQ(s_Accessor.received, std::vector<std::string>{"list_late"});
}

TEST_F(ConCommandBaseList, DestroyedItemLeavesList)
{
	ConVar kept("list_kept", "0");
	{
		// The destructor at the end of this block must unlink the item, or the list head would
		// point at a dead local.
		ConVar gone("list_gone", "0");
		EXPECT_EQ(ConCommandBase::GetCommands(), &gone);
	}
	EXPECT_EQ(ConCommandBase::GetCommands(), &kept);
}

TEST(ConCommandBaseFlags, AddFlagsKeepsOthers)
{
	// 0x2140 with 0x40000 added gives 0x42140, so the earlier bits survive.
	ConVar var("test_flags", "0", 0x2140);
	var.AddFlags(FCVAR_PLUGIN);
	EXPECT_EQ(console_item_slots::Flags(&var), 0x42140);
	EXPECT_TRUE(var.IsBitSet(0x40000));
	EXPECT_FALSE(var.IsBitSet(0x1000));
}

struct BoundCase
{
	const char *text;
	const char *stored;
	int value;
};

// The range is 1 to 10. "7" keeps the text as typed, while "0.5" is replaced by the lower bound
// printed with six decimals, "1.000000".
TEST(ConVarBounds, ValueOutsideIsHeldAtTheBoundAndStoredAsItsText)
{
	ConVar var("test_bounds", "5", 0, "", true, 1.0f, true, 10.0f);
	const BoundCase cases[] = {{"7", "7", 7}, {"0.5", "1.000000", 1}, {"1e9", "10.000000", 10}, {"-3", "1.000000", 1}};
	for (const BoundCase &c : cases)
	{
		var.SetValue(c.text);
		EXPECT_STREQ(var.GetString(), c.stored) << c.text;
		EXPECT_EQ(var.GetInt(), c.value) << c.text;
	}
}

TEST(ConVarNumericSetters, SetTheTextAndReturnEarlyOnAnEqualValue)
{
	g_CallbackTrace.clear();
	ConVar var("test_numeric", "2", 0, "", RecordChange);
	var.SetValue(2);
	var.SetValue(2.0f);
	EXPECT_TRUE(g_CallbackTrace.empty());
	var.SetValue(3);
	EXPECT_STREQ(var.GetString(), "3");
	var.SetValue(2.5f);
	EXPECT_STREQ(var.GetString(), "2.500000");
	EXPECT_EQ(var.GetInt(), 2);
	// A float past int's range is held at its end, not converted past it.
	var.SetValue(1e30f);
	EXPECT_EQ(var.GetInt(), INT_MAX);
	// The changes to 3, 2.5 and 1e30 count; the two equal sets at the start do not.
	EXPECT_EQ(g_CallbackTrace.size(), 3u);
}
} // namespace
