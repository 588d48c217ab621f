/*
 * Passes each fuzzer input unchanged to RunFuzzInput, instantiated for CountReceiveDriver, and
 * returns its result.
 */
#include "count_receive_driver.h"
#include "model_fuzzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t size)
{
	return RunFuzzInput<CountReceiveDriver>(pData, size);
}
