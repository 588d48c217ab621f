#include <string>

#include <gtest/gtest.h>

#include "dynamic_library.h"
#include "hook_beneath.h"
#include "operator_texts.h"
#include "tier0_receive.h"

namespace
{
int ReceiveInTheProgram(int, char *, int, int, struct sockaddr *, int *)
{
	return -1;
}

std::string Line(ReceiveHook pfn)
{
	char line[HOOK_BENEATH_LINE_SIZE];
	const bool beneath = HookBeneathLine(pfn, line);
	EXPECT_EQ(beneath, line[0] != '\0');
	return line;
}

// The engine's own receive (tier0's), one in the program, and none leave the status as it
// is; a function in another loaded library is that module's hook, named by its file.
TEST(HookBeneath, OnlyAFunctionInAnotherLibraryIsAHookBeneath)
{
	EXPECT_EQ(Line(g_pfnTier0Receive), "");
	EXPECT_EQ(Line(ReceiveInTheProgram), "");
	EXPECT_EQ(Line(nullptr), "");

	auto library = dynlib::Library::Open(dynlib::BesideExecutable("mirewatch_mm"));
	ASSERT_TRUE(library.Ok()) << library.ErrorMessage();
	const auto pfnInModule = reinterpret_cast<ReceiveHook>(library.Value().Symbol("CreateInterface"));
	ASSERT_NE(pfnInModule, nullptr);
	EXPECT_EQ(Line(pfnInModule), HookBeneathText(std::string("mirewatch_mm") + dynlib::ModuleSuffix()));
}

// Where the slot holds what a module that left memory saved, nothing lies beneath any more.
TEST(HookBeneath, AFunctionOfAnUnloadedLibraryIsNone)
{
	ReceiveHook pfnGone = nullptr;
	{
		auto library = dynlib::Library::Open(dynlib::BesideExecutable("mirewatch_mm"));
		ASSERT_TRUE(library.Ok()) << library.ErrorMessage();
		pfnGone = reinterpret_cast<ReceiveHook>(library.Value().Symbol("CreateInterface"));
	}
	if (dynlib::IsInLoadedImage(reinterpret_cast<const void *>(pfnGone)))
		GTEST_SKIP() << "the library stayed in memory";
	EXPECT_EQ(Line(pfnGone), "");
}
} // namespace
