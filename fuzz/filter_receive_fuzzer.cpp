#include <gtest/gtest.h>

#include "filter_receive_driver.h"
#include "model_fuzzer.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	// The replaced receive function checks with gtest that each attempt gets the caller's
	// own buffer and records; a failed check must end the run as a crash too.
	GTEST_FLAG_SET(break_on_failure, true);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunFuzzInput<FilterReceiveDriver>(pData, size);
}
