/*
 * Checks that GetCVarIF returns to the very same initial registry once SetCVarIF(nullptr)
 * withdraws the one installed over it.
 */
#include <gtest/gtest.h>

#include "recording_cvar.h"
#include "vstdlib/cvar.h"

namespace
{
TEST(VStdLibCvar, OwnRegistryUntilOneIsInstalledAndAgainAfterNull)
{
	ICvar *pOwn = GetCVarIF();
	ASSERT_NE(pOwn, nullptr) << "never null, even before the engine installs its own";
	RecordingCvar engine;
	SetCVarIF(&engine);
	EXPECT_EQ(GetCVarIF(), &engine);
	SetCVarIF(nullptr);
	EXPECT_EQ(GetCVarIF(), pOwn);
}
} // namespace
