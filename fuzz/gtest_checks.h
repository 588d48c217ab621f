// For fuzz targets whose doubles check with gtest assertions (the scripted receive, the
// fake engine): a failed assertion must end the run as a crash, so that libFuzzer keeps
// the input. Each such target expands FUZZ_GTEST_FAILURES_CRASH() once.
#pragma once

#include <gtest/gtest.h>

#define FUZZ_GTEST_FAILURES_CRASH()                                                                                    \
	extern "C" int LLVMFuzzerInitialize(int *, char ***)                                                               \
	{                                                                                                                  \
		GTEST_FLAG_SET(break_on_failure, true);                                                                        \
		return 0;                                                                                                      \
	}
