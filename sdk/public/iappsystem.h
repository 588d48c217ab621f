// The base of the engine's application-system interfaces: connection to the other systems,
// start-up and shut-down. It has no destructor slot.
#ifndef SDK_IAPPSYSTEM_H
#define SDK_IAPPSYSTEM_H

#include "interface.h"
#include "platform.h"

enum InitReturnVal_t
{
	INIT_FAILED = 0,
	INIT_OK,
	INIT_LAST_VAL
};

class IAppSystem
{
public:
	virtual bool SDK_THISCALL Connect(CreateInterfaceFn factory) = 0;          // slot 0
	virtual void SDK_THISCALL Disconnect() = 0;                                // 1
	virtual void *SDK_THISCALL QueryInterface(const char *pInterfaceName) = 0; // 2
	virtual InitReturnVal_t SDK_THISCALL Init() = 0;                           // 3
	virtual void SDK_THISCALL Shutdown() = 0;                                  // 4

protected:
	~IAppSystem() {}
};

#endif // SDK_IAPPSYSTEM_H
