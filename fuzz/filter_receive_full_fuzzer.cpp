// The filter's model scripts, each begun with the registry already at its cap of 2048
// records from a pool of more senders than that: the full-registry paths from the first step.
#include "filter_receive_driver.h"
#include "gtest_checks.h"
#include "model_fuzzer.h"

namespace
{
class FullRegistryDriver : public FilterReceiveDriver
{
public:
	FullRegistryDriver() : FilterReceiveDriver(true) {}
};
} // namespace

FUZZ_GTEST_FAILURES_CRASH()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunFuzzInput<FullRegistryDriver>(pData, size);
}
