// The filter's model scripts, each begun with the registry already at its cap of 2048
// records from a pool of more senders than that: the full-registry paths from the first step.
#include <gtest/gtest.h>

#include "filter_receive_driver.h"
#include "model_fuzzer.h"

namespace
{
class FullRegistryDriver : public FilterReceiveDriver
{
public:
	FullRegistryDriver() : FilterReceiveDriver(true) {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	GTEST_FLAG_SET(break_on_failure, true);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunFuzzInput<FullRegistryDriver>(pData, size);
}
