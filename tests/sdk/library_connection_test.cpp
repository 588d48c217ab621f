/*
 * Checks how the tier1 and tier2 libraries collect interfaces from a list of factories, and what
 * MathLib_Init leaves in the maths state. The factories append each requested name to g_Requests,
 * which the connection tests clear first and then compare in order. Each connect is followed by a
 * disconnect, so no global pointer to g_Answer remains for later tests.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mathlib/mathlib.h"
#include "tier0/cpu.h"
#include "tier1/tier1.h"
#include "tier1/tier2.h"

namespace
{
std::vector<std::string> g_Requests;
// Only the address is used. It is no real interface, so connecting may store the pointer but not
// call through it.
int g_Answer = 0;

// Offers every interface as the address of g_Answer, and records each name asked for.
void *RecordingFactory(const char *pName, int *pReturnCode)
{
	g_Requests.push_back(pName);
	// The libraries pass no return code and judge by the returned pointer alone.
	EXPECT_EQ(pReturnCode, nullptr);
	return &g_Answer;
}

void *EmptyFactory(const char *pName, int *)
{
	g_Requests.push_back(std::string("empty:") + pName);
	return nullptr;
}

TEST(LibraryConnection, Tier1AsksForCvarAndProcessUtilsThenForgets)
{
	g_Requests.clear();
	CreateInterfaceFn factories[] = {RecordingFactory};
	ConnectTier1Libraries(factories, 1);
	EXPECT_EQ(g_Requests, (std::vector<std::string>{"VEngineCvar004", "VProcessUtils001"}));
	EXPECT_EQ(static_cast<void *>(g_pCVar), &g_Answer);
	EXPECT_EQ(static_cast<void *>(g_pProcessUtils), &g_Answer);
	DisconnectTier1Libraries();
	EXPECT_EQ(g_pCVar, nullptr);
	EXPECT_EQ(g_pProcessUtils, nullptr);
}

TEST(LibraryConnection, Tier1TriesFactoriesInOrder)
{
	g_Requests.clear();
	CreateInterfaceFn factories[] = {EmptyFactory, RecordingFactory};
	ConnectTier1Libraries(factories, 2);
	// The search goes name by name: the second factory is asked for a name only after the first
	// returned null, and the next name starts again at the first factory.
	EXPECT_EQ(g_Requests,
		(std::vector<std::string>{
			"empty:VEngineCvar004", "VEngineCvar004", "empty:VProcessUtils001", "VProcessUtils001"}));
	DisconnectTier1Libraries();
}

TEST(LibraryConnection, Tier2AsksForItsElevenInterfacesInOrder)
{
	g_Requests.clear();
	CreateInterfaceFn factories[] = {RecordingFactory};
	ConnectTier2Libraries(factories, 1);
	const std::vector<std::string> expected = {"VFileSystem017", "VMaterialSystem079", "InputSystemVersion001",
		"NetworkSystemVersion001", "MaterialSystemHardwareConfig012", "DebugTextureInfo001", "VBAllocTracker001",
		"COLORCORRECTION_VERSION_1", "VP4001", "VMDLLIB001", "QueuedLoaderVersion001"};
	EXPECT_EQ(g_Requests, expected);
	EXPECT_EQ(Tier2_GetConnectedInterface("VP4001"), &g_Answer);
	DisconnectTier2Libraries();
	EXPECT_EQ(Tier2_GetConnectedInterface("VP4001"), nullptr);
}

TEST(MathLib, InitBuildsGammaTableAndHonoursPermissions)
{
	MathLib_Init(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
	const MathLibState &state = MathLib_GetState();
	EXPECT_TRUE(state.m_bInitialized);
	EXPECT_EQ(state.m_nOverbright, 2);
	EXPECT_EQ(state.m_TexGammaTable[0], 0);
	EXPECT_EQ(state.m_TexGammaTable[128], 128); // equal gammas: identity
	EXPECT_EQ(state.m_TexGammaTable[255], 255);
	// Permission alone does not switch SSE on; the processor must report it too.
	EXPECT_EQ(state.m_bSSEEnabled, GetCPUInformation().m_bSSE);

	// A second call has to replace the flags of the first one.
	MathLib_Init(2.2f, 2.2f, 0.0f, 2, false, false, false, false);
	EXPECT_FALSE(MathLib_GetState().m_bSSEEnabled);
	EXPECT_FALSE(MathLib_GetState().m_bMMXEnabled);
}
} // namespace
