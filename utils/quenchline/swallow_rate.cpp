#include "module_clock.h"
#include "offender_registry.h"
#include "swallow_rate.h"

constinit CRateWindow g_SwallowRate;

void TickSwallowRate()
{
	g_SwallowRate.Tick(ModuleClockMilliseconds(), static_cast<unsigned int>(g_OffenderRegistry.BlockedPackets()));
}
