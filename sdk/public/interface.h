// Interface factories and the registry behind a module's CreateInterface.
#ifndef SDK_INTERFACE_H
#define SDK_INTERFACE_H

#include "platform.h"

// Given an interface version name, returns the interface or null. The return code, when
// the pointer is not null, is IFACE_OK or IFACE_FAILED.
typedef void *(*CreateInterfaceFn)(const char *pName, int *pReturnCode);
typedef void *(*InstantiateInterfaceFn)(void);

enum
{
	IFACE_OK = 0,
	IFACE_FAILED
};

// One entry of the module's registration chain. Entries are made by static initialisation
// and each new one goes to the head of the chain.
class InterfaceReg
{
public:
	InterfaceReg(InstantiateInterfaceFn fn, const char *pName);

	// Walks the chain from the newest entry and creates the first whose name equals pName
	// in every byte; writes the return code when pReturnCode is not null.
	static void *CreateInterfaceFromRegistry(const char *pName, int *pReturnCode);

	InstantiateInterfaceFn m_CreateFn;
	const char *m_pName;
	InterfaceReg *m_pNext;

	static InterfaceReg *s_pInterfaceRegs;
};

// Registers the module-wide object globalVarName under versionName, handing it out as an
// interfaceName pointer.
#define EXPOSE_SINGLE_INTERFACE_GLOBALVAR(className, interfaceName, versionName, globalVarName)                        \
	static void *__Create##className##interfaceName##_interface()                                                      \
	{                                                                                                                  \
		return static_cast<interfaceName *>(&globalVarName);                                                           \
	}                                                                                                                  \
	static InterfaceReg __g_Create##className##interfaceName##_reg(                                                    \
		__Create##className##interfaceName##_interface, versionName);

#endif // SDK_INTERFACE_H
