/*
 * Asks the loaded plugin's exported factory for interfaces by name: the exact name yields one
 * shared object, the listed near misses null.
 */
#include <string>

#include <gtest/gtest.h>

#include "loaded_plugin.h"

namespace
{
using CreateInterfaceExport = LoadedPlugin;

TEST_F(CreateInterfaceExport, HandsOutTheOnePluginObjectAndWritesZero)
{
	// Neither 0 nor 1, so a return code left unwritten fails the check.
	int rc = -7;
	void *pFirst = m_pfnCreateInterface(INTERFACEVERSION_ISERVERPLUGINCALLBACKS, &rc);
	EXPECT_EQ(rc, 0);
	rc = -7;
	EXPECT_EQ(m_pfnCreateInterface(INTERFACEVERSION_ISERVERPLUGINCALLBACKS, &rc), pFirst);
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(pFirst, m_pPlugin);
}

class CreateInterfaceNearMiss : public LoadedPlugin, public testing::WithParamInterface<const char *>
{
};

TEST_P(CreateInterfaceNearMiss, GivesNullAndWritesOne)
{
	int rc = -7;
	EXPECT_EQ(m_pfnCreateInterface(GetParam(), &rc), nullptr);
	EXPECT_EQ(rc, 1);
	EXPECT_EQ(m_pfnCreateInterface(GetParam(), nullptr), nullptr);
}

// Changed case, digit or length: a case-blind or prefix comparison would let some through.
INSTANTIATE_TEST_SUITE_P(Names, CreateInterfaceNearMiss,
	testing::Values("iserverplugincallbacks002", "ISERVERPLUGINCALLBACKS0021", "ISERVERPLUGINCALLBACKS001",
		"ISERVERPLUGINCALLBACKS00", "", INTERFACEVERSION_VENGINESERVER));
} // namespace
