// N of a program as a module reads it back (ReadShieldProgram); 0 when it is not a shield
// program.
#pragma once

#include "shield_program.h"

inline unsigned int SampleReadBack(const sock_filter *pProgram, int nLength)
{
	ShieldProgramShape shape;
	return ReadShieldProgram(pProgram, nLength, &shape) ? shape.nSample : 0;
}
