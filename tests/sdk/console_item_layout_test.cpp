// The console-item classes against the hosts' layout: every virtual called by its raw
// vtable index with the host's calling convention, every field read at its raw offset, on
// both builds. The indexes and offsets come from console_item_slots.h, written from the
// layout facts and not from this project's declarations, so a slot or field out of place
// shows as a wrong result here.
#include <cctype>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_item_slots.h"
#include "tier1/convar.h"

namespace
{
namespace abi = console_item_slots;
using abi::Call;
using abi::Field;

// The raw offsets used below mean something only if the compiler lays each class out at the size
// the table states, so a size mismatch stops the build before a test can read through them.
static_assert(sizeof(ConCommandBase) == abi::kBaseSize);
static_assert(sizeof(ConCommand) == abi::kCommandSize);
static_assert(sizeof(ConVar) == abi::kVarSize);

// Shared log of callback calls, in order. The ConsoleItemSlot fixture clears it before each case;
// a plain TEST that compares it has to clear it itself.
std::vector<std::string> g_Trace;

void Handler()
{
	g_Trace.push_back("handler");
}

void OtherHandler()
{
	g_Trace.push_back("other handler");
}

// Fills the first row and reports one suggestion, so "lay" gives "lay_done"; snprintf cuts
// whatever would overrun the row.
int Complete(const char *partial, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	std::snprintf(commands[0], COMMAND_COMPLETION_ITEM_LENGTH, "%s_done", partial);
	return 1;
}

// Reads the name and current text through the raw layout and takes the old text from the caller.
// An entry such as "layout_var:5->42.9" therefore also proves that the callback runs after the new
// text is in place, while the old one is still readable.
void RecordChange(ConVar *var, const char *pOldString)
{
	g_Trace.push_back(std::string(abi::Name(var)) + ":" + pOldString + "->" + abi::GetString(var));
}

class RecordingAccessor : public IConCommandBaseAccessor
{
public:
	// Only logs the call and leaves the item untouched, so a registered flag found set afterwards
	// was set by the item's own code.
	bool SDK_THISCALL RegisterConCommandBase(ConCommandBase *pVar) override
	{
		g_Trace.push_back(std::string("accessor ") + abi::Name(pVar));
		return true;
	}
};
RecordingAccessor g_Accessor;

// Named arrays rather than literals at each use, because the field test compares addresses, not
// just text, to tell a kept pointer from a copy.
const char kVarName[] = "layout_var";
const char kVarHelp[] = "var help";
const char kVarDefault[] = "5";

// None of the items is listed in the module's list, so none is handed to an accessor by
// itself.
struct Items
{
	// The default 5 lies inside the range 1 to 100, as do the numbers the cases set, so no
	// clamping disturbs their results; the ClampValue case passes its own 500.
	ConVar var{
		kVarName, kVarDefault, FCVAR_UNREGISTERED | FCVAR_NOTIFY, kVarHelp, true, 1.0f, true, 100.0f, RecordChange};
	ConCommand command{"layout_cmd", Handler, "cmd help", FCVAR_UNREGISTERED, Complete};
	// The counterpart to command: null help and no completion function, for the cases that check
	// what stands in for them.
	ConCommand plain{"layout_plain", Handler, nullptr, FCVAR_UNREGISTERED};
};

struct SlotCase
{
	const char *label;
	// Gets items built for this case alone, so a check may rename, re-create or change them
	// without affecting another.
	std::function<void(Items &)> check;
};

class ConsoleItemSlot : public testing::TestWithParam<SlotCase>
{
protected:
	void SetUp() override { g_Trace.clear(); }
	// The accessor one case sets stays with the module otherwise.
	void TearDown() override { ConCommandBaseMgr::OneTimeInit(nullptr); }
};

TEST_P(ConsoleItemSlot, BehavesAsTheHostsExpect)
{
	// Built after SetUp has cleared the log and destroyed before TearDown takes the accessor away.
	Items items;
	GetParam().check(items);
}

const SlotCase kSlotCases[] = {
	{"IsCommand",
		[](Items &i) {
			EXPECT_FALSE(Call<bool>(&i.var, abi::kIsCommand));
			EXPECT_TRUE(Call<bool>(&i.command, abi::kIsCommand));
		}},
	{"IsBitSet",
		[](Items &i) {
			EXPECT_TRUE(Call<bool>(&i.var, abi::kIsBitSet, FCVAR_NOTIFY));
			EXPECT_FALSE(Call<bool>(&i.var, abi::kIsBitSet, FCVAR_CHEAT));
		}},
	{"AddFlags",
		[](Items &i) {
			Call<void>(&i.var, abi::kAddFlags, FCVAR_PLUGIN);
			EXPECT_EQ(abi::Flags(&i.var), FCVAR_UNREGISTERED | FCVAR_NOTIFY | FCVAR_PLUGIN);
		}},
	{"GetName",
		[](Items &i) {
			EXPECT_STREQ(Call<const char *>(&i.var, abi::kGetName), kVarName);
			EXPECT_STREQ(Call<const char *>(&i.command, abi::kGetName), "layout_cmd");
		}},
	{"GetHelpText",
		[](Items &i) {
			EXPECT_STREQ(Call<const char *>(&i.var, abi::kGetHelpText), kVarHelp);
			// The item was built with a null help text; the host still gets an empty string, never
			// a null pointer.
			EXPECT_STREQ(Call<const char *>(&i.plain, abi::kGetHelpText), "");
		}},
	{"IsRegistered",
		[](Items &i) {
			EXPECT_FALSE(Call<bool>(&i.var, abi::kIsRegistered));
			// Writes the flag straight into the object, so the getter returns true only if it
			// reads that very offset; nothing is registered here.
			abi::SetField<bool>(&i.var, abi::kRegistered, true);
			EXPECT_TRUE(Call<bool>(&i.var, abi::kIsRegistered));
		}},
	{"Create",
		[](Items &i) {
			// The cast gives the null help text the pointer type the virtual expects, since the
			// argument types of this call are deduced. The unregistered flag is passed again to
			// keep the item out of the module's list, hence the null next pointer below.
			Call<void>(&i.plain, abi::kCreate, "renamed", static_cast<const char *>(nullptr),
				FCVAR_UNREGISTERED | FCVAR_CHEAT);
			EXPECT_STREQ(Field<const char *>(&i.plain, abi::kName), "renamed");
			EXPECT_STREQ(Field<const char *>(&i.plain, abi::kHelpString), "");
			EXPECT_EQ(abi::Flags(&i.plain), FCVAR_UNREGISTERED | FCVAR_CHEAT);
			EXPECT_EQ(abi::Next(&i.plain), nullptr);
		}},
	{"Init",
		[](Items &i) {
			// Must come before Init, which hands the item to the accessor set here. The item is
			// unlisted, so this call logs nothing itself and the single entry expected below comes
			// from the first Init.
			ConCommandBaseMgr::OneTimeInit(&g_Accessor);
			Call<void>(&i.var, abi::kInit);
			Call<void>(&i.var, abi::kInit); // registered by then: nothing more
			EXPECT_EQ(g_Trace, std::vector<std::string>{"accessor layout_var"});
			EXPECT_TRUE(Field<bool>(&i.var, abi::kRegistered));
		}},
	{"AutoCompleteSuggest",
		[](Items &i) {
			char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH] = {};
			// The types are spelled out so that the two-dimensional array is passed as a pointer
			// to its first row. The extra parentheses keep the commas between the template
			// arguments from splitting the macro's arguments.
			EXPECT_EQ((Call<int, const char *, char(*)[COMMAND_COMPLETION_ITEM_LENGTH]>(
						  &i.command, abi::kAutoCompleteSuggest, "lay", commands)),
				1);
			EXPECT_STREQ(commands[0], "lay_done");
			// The buffer still holds "lay_done" from the call before; the returned count of 0 is
			// what tells the host there is nothing to show.
			EXPECT_EQ((Call<int, const char *, char(*)[COMMAND_COMPLETION_ITEM_LENGTH]>(
						  &i.plain, abi::kAutoCompleteSuggest, "lay", commands)),
				0);
		}},
	{"CanAutoComplete",
		[](Items &i) {
			EXPECT_TRUE(Call<bool>(&i.command, abi::kCanAutoComplete));
			EXPECT_FALSE(Call<bool>(&i.plain, abi::kCanAutoComplete));
		}},
	{"Dispatch",
		[](Items &i) {
			Call<void>(&i.command, abi::kDispatch);
			EXPECT_EQ(g_Trace, std::vector<std::string>{"handler"});
		}},
	{"ConCommand::Create",
		[](Items &i) {
			// Spelling out the types turns the function names into the callback types of the
			// virtual. The item began without a completion function, so the flag checked below has
			// to change from false to true.
			Call<void, const char *, FnCommandCallback, const char *, int, FnCommandCompletionCallback>(
				&i.plain, abi::kCommandCreate, "recreated", OtherHandler, "new help", FCVAR_UNREGISTERED, Complete);
			EXPECT_STREQ(abi::Name(&i.plain), "recreated");
			EXPECT_EQ(Field<FnCommandCallback>(&i.plain, abi::kCommandCallback), OtherHandler);
			EXPECT_TRUE(Field<bool>(&i.plain, abi::kHasCompletionCallback));
			abi::Dispatch(&i.plain);
			EXPECT_EQ(g_Trace, std::vector<std::string>{"other handler"});
		}},
	{"SetValue(int)",
		[](Items &i) {
			Call<void>(&i.var, abi::kSetValueInt, 7);
			EXPECT_EQ(Field<int>(&i.var, abi::kIntValue), 7);
			EXPECT_EQ(Field<float>(&i.var, abi::kFloatValue), 7.0f);
			EXPECT_STREQ(abi::GetString(&i.var), "7");
		}},
	{"SetValue(float)",
		[](Items &i) {
			Call<void>(&i.var, abi::kSetValueFloat, 2.5f);
			EXPECT_EQ(Field<float>(&i.var, abi::kFloatValue), 2.5f);
			// The integer is cut toward zero, 2.5 to 2, while the float field keeps the fraction
			// and the text gets six decimals.
			EXPECT_EQ(Field<int>(&i.var, abi::kIntValue), 2);
			EXPECT_STREQ(abi::GetString(&i.var), "2.500000");
		}},
	{"SetValue(const char *)",
		[](Items &i) {
			abi::SetValue(&i.var, "42.9");
			EXPECT_EQ(abi::GetInt(&i.var), 42);
			EXPECT_EQ(abi::GetFloat(&i.var), 42.9f);
			EXPECT_STREQ(abi::GetString(&i.var), "42.9");
			EXPECT_EQ(g_Trace, std::vector<std::string>{"layout_var:5->42.9"});
		}},
	{"InternalSetValue",
		[](Items &i) {
			Call<void>(&i.var, abi::kInternalSetValue, "3");
			EXPECT_EQ(abi::GetInt(&i.var), 3);
			EXPECT_STREQ(abi::GetString(&i.var), "3");
		}},
	{"InternalSetFloatValue",
		[](Items &i) {
			Call<void>(&i.var, abi::kInternalSetFloatValue, 4.5f);
			EXPECT_EQ(abi::GetFloat(&i.var), 4.5f);
			EXPECT_STREQ(abi::GetString(&i.var), "4.500000");
		}},
	{"InternalSetIntValue",
		[](Items &i) {
			Call<void>(&i.var, abi::kInternalSetIntValue, 6);
			EXPECT_EQ(abi::GetInt(&i.var), 6);
			EXPECT_STREQ(abi::GetString(&i.var), "6");
		}},
	{"ClampValue",
		[](Items &i) {
			// The value is passed by address and corrected in place. 500 exceeds the maximum of
			// 100, so it becomes 100 and the result is true; 50 is within range, so it stays and
			// the result is false.
			float value = 500.0f;
			EXPECT_TRUE(Call<bool>(&i.var, abi::kClampValue, &value));
			EXPECT_EQ(value, 100.0f);
			value = 50.0f;
			EXPECT_FALSE(Call<bool>(&i.var, abi::kClampValue, &value));
			EXPECT_EQ(value, 50.0f);
		}},
	{"ChangeStringValue",
		[](Items &i) {
			Call<void>(&i.var, abi::kChangeStringValue, "a longer text");
			EXPECT_STREQ(abi::GetString(&i.var), "a longer text");
			// The length counts the terminating NUL: 13 characters and one more. The old text "5"
			// had a length of 2, so this case also makes the text outgrow its first storage.
			EXPECT_EQ(Field<int>(&i.var, abi::kStringLength), 14);
			EXPECT_EQ(abi::GetInt(&i.var), 5); // the text alone changed
			EXPECT_EQ(g_Trace, std::vector<std::string>{"layout_var:5->a longer text"});
		}},
	{"ConVar::Create",
		[](Items &i) {
			// Create makes a new text; the one the constructor made is the test's to free.
			char *pOld = Field<char *>(&i.var, abi::kString);
			// With the types given explicitly, the final nullptr arrives as a change callback. It
			// replaces RecordChange, which the constructor had stored, as the last check confirms.
			Call<void, const char *, const char *, int, const char *, bool, float, bool, float, FnChangeCallback>(
				&i.var, abi::kVarCreate, "made", "9", FCVAR_UNREGISTERED, "made help", false, 0.0f, true, 20.0f,
				nullptr);
			delete[] pOld;
			EXPECT_STREQ(abi::Name(&i.var), "made");
			// A variable that follows no other is its own parent.
			EXPECT_EQ(Field<void *>(&i.var, abi::kParent), static_cast<void *>(&i.var));
			EXPECT_STREQ(abi::GetDefault(&i.var), "9");
			EXPECT_EQ(abi::GetInt(&i.var), 9);
			EXPECT_FALSE(Field<bool>(&i.var, abi::kHasMin));
			EXPECT_TRUE(Field<bool>(&i.var, abi::kHasMax));
			EXPECT_EQ(Field<float>(&i.var, abi::kMaxValue), 20.0f);
			EXPECT_EQ(Field<FnChangeCallback>(&i.var, abi::kChangeCallback), nullptr);
		}},
};

INSTANTIATE_TEST_SUITE_P(
	Slots, ConsoleItemSlot, testing::ValuesIn(kSlotCases), [](const testing::TestParamInfo<SlotCase> &param) {
		// GoogleTest allows only letters, digits and underscores in these names, so every other
		// character becomes an underscore: "SetValue(int)" turns into "SetValue_int_". Labels must
		// stay distinct after this replacement.
		std::string name;
		// The cast matters because isalnum is undefined for negative char values.
		for (const char *p = param.param.label; *p != '\0'; ++p)
			name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
		return name;
	});

TEST(ConsoleItemFields, EachAtItsOffset)
{
	Items items;
	const void *pVar = &items.var;
	EXPECT_EQ(Field<void *>(pVar, abi::kNext), nullptr);
	EXPECT_FALSE(Field<bool>(pVar, abi::kRegistered));
	// Compares addresses, so the item refers to the caller's own array, which therefore has to
	// outlive it.
	EXPECT_EQ(Field<const char *>(pVar, abi::kName), kVarName); // not copied
	EXPECT_EQ(Field<const char *>(pVar, abi::kHelpString), kVarHelp);
	EXPECT_EQ(Field<int>(pVar, abi::kFlags), FCVAR_UNREGISTERED | FCVAR_NOTIFY);
	EXPECT_EQ(Field<const void *>(pVar, abi::kParent), pVar);
	EXPECT_EQ(Field<const char *>(pVar, abi::kDefaultValue), kVarDefault);
	EXPECT_STREQ(Field<const char *>(pVar, abi::kString), "5");
	EXPECT_NE(Field<const char *>(pVar, abi::kString), kVarDefault); // a copy
	EXPECT_EQ(Field<int>(pVar, abi::kStringLength), 2);
	EXPECT_EQ(Field<float>(pVar, abi::kFloatValue), 5.0f);
	EXPECT_EQ(Field<int>(pVar, abi::kIntValue), 5);
	EXPECT_TRUE(Field<bool>(pVar, abi::kHasMin));
	EXPECT_EQ(Field<float>(pVar, abi::kMinValue), 1.0f);
	EXPECT_TRUE(Field<bool>(pVar, abi::kHasMax));
	EXPECT_EQ(Field<float>(pVar, abi::kMaxValue), 100.0f);
	EXPECT_EQ(Field<FnChangeCallback>(pVar, abi::kChangeCallback), RecordChange);

	EXPECT_EQ(Field<FnCommandCallback>(&items.command, abi::kCommandCallback), Handler);
	EXPECT_EQ(Field<FnCommandCompletionCallback>(&items.command, abi::kCompletionCallback), Complete);
	EXPECT_TRUE(Field<bool>(&items.command, abi::kHasCompletionCallback));
	// Without a completion function the field still holds one, which completes nothing.
	EXPECT_NE(Field<FnCommandCompletionCallback>(&items.plain, abi::kCompletionCallback), nullptr);
	EXPECT_FALSE(Field<bool>(&items.plain, abi::kHasCompletionCallback));
}

TEST(ConsoleItemFields, ListedItemsLinkThroughTheNextField)
{
	// Neither item carries FCVAR_UNREGISTERED, so each goes to the head of the module's list as it
	// is constructed. The declaration order decides the result: newer becomes the head and its
	// next field leads to older.
	ConVar older("layout_older", "0");
	ConCommand newer("layout_newer", Handler);
	EXPECT_EQ(Field<void *>(&newer, abi::kNext), static_cast<void *>(&older));
	EXPECT_EQ(ConCommandBase::GetCommands(), &newer);
}

// What the real registry does for a second variable of one name: it writes the first
// one's parent into +0x18. Every virtual and accessor of the second then acts on the first.
TEST(ConsoleItemFields, AVariableLinkedThroughItsParentFieldActsOnTheParent)
{
	// This test runs outside the fixture, so entries left by earlier tests would otherwise spoil
	// the comparison at the end.
	g_Trace.clear();
	Items items;
	ConVar follower("layout_follower", "1", FCVAR_UNREGISTERED, "own help");
	abi::SetField<void *>(&follower, abi::kParent, &items.var);
	EXPECT_STREQ(abi::Name(&follower), kVarName);
	EXPECT_STREQ(abi::HelpText(&follower), kVarHelp);
	EXPECT_EQ(abi::GetInt(&follower), 5);
	abi::SetValue(&follower, "8");
	EXPECT_EQ(abi::GetInt(&items.var), 8);
	EXPECT_STREQ(abi::GetString(&items.var), "8");
	EXPECT_STREQ(abi::GetDefault(&follower), kVarDefault);
	Call<void>(&follower, abi::kAddFlags, FCVAR_CHEAT);
	EXPECT_EQ(abi::Flags(&items.var) & FCVAR_CHEAT, FCVAR_CHEAT);
	// The flags are read from each object's own field, which shows that AddFlags changed the
	// parent and left the follower alone.
	EXPECT_EQ(abi::Flags(&follower) & FCVAR_CHEAT, 0);
	// The text flag is the item's own, not the parent's.
	abi::SetField<int>(&follower, abi::kFlags, FCVAR_NEVER_AS_STRING);
	// With this flag set, GetString returns the flag's name instead of the value. The parent lacks
	// the flag and still yields "8".
	EXPECT_STREQ(abi::GetString(&follower), "FCVAR_NEVER_AS_STRING");
	EXPECT_STREQ(abi::GetString(&items.var), "8");
	// One entry, under the parent's name: setting the follower ran the parent's callback once.
	EXPECT_EQ(g_Trace, std::vector<std::string>{"layout_var:5->8"});
	// Makes the follower its own parent again, as its constructor left it, before it is destroyed;
	// being declared last, it goes before items.
	abi::SetField<void *>(&follower, abi::kParent, &follower);
}

// The destructor's slots, on heap items as a host would delete them: the leak checker and
// the allocator's checks see a slot that frees too little, too much or the wrong block.
TEST(ConsoleItemDestructor, DeletingSlotFreesTheItemAndItsText)
{
	ConVar *pVar = new ConVar("layout_heap", "some text", FCVAR_UNREGISTERED);
	ConCommand *pCommand = new ConCommand("layout_heap_cmd", Handler, "", FCVAR_UNREGISTERED);
#if defined(PLATFORM_WINDOWS)
	// The Microsoft ABI has a single destructor slot that takes a flag: 1 also frees the object's
	// memory, 0 just destroys it. It returns the object's address either way.
	EXPECT_EQ(Call<void *>(pVar, abi::Slot{0, 0}, 1u), static_cast<void *>(pVar));
	Call<void *>(pCommand, abi::Slot{0, 0}, 1u);
#else
	// The Itanium C++ ABI has two destructor entries, the complete-object one first and the
	// deleting one after it, so the second index is 1 here.
	Call<void>(pVar, abi::Slot{0, 1});
	Call<void>(pCommand, abi::Slot{0, 1});
#endif
}

TEST(ConsoleItemDestructor, CompleteObjectSlotFreesTheTextOnly)
{
	// The object sits in a local buffer, so a slot that also freed the object's memory would hand
	// the allocator a stack address. The call through the slot ends the object's life; an explicit
	// destructor call after it would free the text twice.
	alignas(ConVar) unsigned char storage[sizeof(ConVar)];
	ConVar *pVar = new (storage) ConVar("layout_placed", "some text", FCVAR_UNREGISTERED);
#if defined(PLATFORM_WINDOWS)
	EXPECT_EQ(Call<void *>(pVar, abi::Slot{0, 0}, 0u), static_cast<void *>(pVar));
#else
	Call<void>(pVar, abi::Slot{0, 0});
#endif
}
} // namespace
