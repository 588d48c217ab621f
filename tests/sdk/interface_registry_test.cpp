#include <gtest/gtest.h>

#include "interface.h"

namespace
{
class IExample
{
public:
	virtual int SDK_THISCALL Value() = 0;

protected:
	~IExample() {}
};

class CExampleOld : public IExample
{
public:
	int SDK_THISCALL Value() override { return 1; }
};
class CExampleNew : public IExample
{
public:
	int SDK_THISCALL Value() override { return 2; }
};

CExampleOld g_ExampleOld;
CExampleNew g_ExampleNew;
CExampleOld g_ExampleShadowed;

EXPOSE_SINGLE_INTERFACE_GLOBALVAR(CExampleOld, IExample, "EXAMPLE001", g_ExampleOld)
EXPOSE_SINGLE_INTERFACE_GLOBALVAR(CExampleNew, IExample, "EXAMPLE002", g_ExampleNew)

// The same name registered twice: the newer entry, at the head of the chain, wins.
void *CreateShadowed()
{
	return static_cast<IExample *>(&g_ExampleShadowed);
}
InterfaceReg g_ShadowedReg(CreateShadowed, "EXAMPLE001");

TEST(InterfaceRegistry, FindsWholeNameAndWritesOk)
{
	int rc = -7;
	void *p = InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE002", &rc);
	EXPECT_EQ(p, static_cast<IExample *>(&g_ExampleNew));
	EXPECT_EQ(rc, IFACE_OK);
	EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE002", nullptr), p);
}

TEST(InterfaceRegistry, NewestEntryWins)
{
	EXPECT_EQ(
		InterfaceReg::CreateInterfaceFromRegistry("EXAMPLE001", nullptr), static_cast<IExample *>(&g_ExampleShadowed));
}

TEST(InterfaceRegistry, NearMissesFailWithCode)
{
	for (const char *name :
		{"example002", "EXAMPLE0020", "EXAMPLE00", "EXAMPLE003", "", static_cast<const char *>(nullptr)})
	{
		int rc = -7;
		EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry(name, &rc), nullptr) << (name ? name : "(null)");
		EXPECT_EQ(rc, IFACE_FAILED);
		EXPECT_EQ(InterfaceReg::CreateInterfaceFromRegistry(name, nullptr), nullptr);
	}
}
} // namespace
