#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_cvar.h"
#include "tier1/convar.h"
#include "tier1/tier1.h"

namespace
{
struct IntegerCase
{
	const char *text;
	int expected;
};

class ConVarInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ConVarInteger, ReadsTextAsDecimalTruncatedTowardZero)
{
	ConVar var("test_integer", "0");
	var.SetValue(GetParam().text);
	EXPECT_EQ(var.GetInt(), GetParam().expected) << '"' << GetParam().text << '"';
	EXPECT_STREQ(var.GetString(), GetParam().text);
}

const std::string kLongNumber(300, '9');

INSTANTIATE_TEST_SUITE_P(Texts, ConVarInteger,
	testing::Values(IntegerCase{"0", 0}, IntegerCase{"1", 1}, IntegerCase{"0.9", 0}, IntegerCase{"1.5", 1},
		IntegerCase{"-1", -1}, IntegerCase{"-1.5", -1}, IntegerCase{"abc", 0}, IntegerCase{"", 0},
		IntegerCase{" 1", 1}, IntegerCase{"\t7", 7}, IntegerCase{"+7", 7}, IntegerCase{"2abc", 2},
		IntegerCase{".5", 0}, IntegerCase{"1e3", 1000}, IntegerCase{"1e", 1}, IntegerCase{"25e-1", 2},
		IntegerCase{"0x10", 0}, IntegerCase{"-0", 0}, IntegerCase{"2147483647", INT_MAX},
		IntegerCase{"999999999999", INT_MAX}, IntegerCase{"-999999999999", INT_MIN},
		IntegerCase{"1e99999", INT_MAX}, IntegerCase{kLongNumber.c_str(), INT_MAX}));

std::vector<std::string> g_CallbackTrace;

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
		pVar->SetNext(nullptr);
		return false; // the walk does not look at the answer
	}
	std::vector<std::string> received;
};

TEST(ConCommandBaseList, NewestFirstAndRegisteredOnce)
{
	ConVar first("list_first", "0");
	ConCommand second("list_second", CountRun);
	ConVar third("list_third", "0");
	ASSERT_EQ(ConCommandBase::GetModuleList(), &third);
	EXPECT_EQ(third.GetNext(), &second);
	EXPECT_EQ(second.GetNext(), &first);

	ClearingAccessor accessor;
	ConCommandBaseMgr::OneTimeInit(&accessor);
	const std::vector<std::string> newestFirst = {"list_third", "list_second", "list_first"};
	EXPECT_EQ(accessor.received, newestFirst);
	EXPECT_TRUE(first.IsRegistered() && second.IsRegistered() && third.IsRegistered());

	ConVar late("list_late", "0");
	ClearingAccessor again;
	ConCommandBaseMgr::OneTimeInit(&again);
	EXPECT_EQ(again.received, std::vector<std::string>{"list_late"});
}

TEST(ConCommandBaseList, DestroyedItemLeavesList)
{
	ConVar kept("list_kept", "0");
	{
		ConVar gone("list_gone", "0");
		EXPECT_EQ(ConCommandBase::GetModuleList(), &gone);
	}
	EXPECT_EQ(ConCommandBase::GetModuleList(), &kept);
}

TEST(ConCommandBaseFlags, AddFlagsKeepsOthers)
{
	ConVar var("test_flags", "0", 0x2140);
	var.AddFlags(0x40000);
	EXPECT_EQ(var.GetFlags(), 0x42140);
	EXPECT_TRUE(var.IsFlagSet(0x40000));
	EXPECT_FALSE(var.IsFlagSet(0x1000));
}
} // namespace
