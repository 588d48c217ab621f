#include "filter_receive_driver.h"
#include "gtest_checks.h"
#include "model_fuzzer.h"

// The replaced receive function checks with gtest that each attempt gets the caller's own
// buffer and records.
FUZZ_GTEST_FAILURES_CRASH()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunFuzzInput<FilterReceiveDriver>(pData, size);
}
