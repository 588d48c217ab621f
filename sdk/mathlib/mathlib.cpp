/*
 * Fills one shared state with the caller's settings, a texture-to-display table and the usable
 * instruction sets. MathLib_GetState returns a reference to it, so a later MathLib_Init shows
 * through references already held.
 */
#include <math.h>

#include "mathlib/mathlib.h"
#include "tier0/cpu.h"

namespace
{
MathLibState s_State;

unsigned char ClampToByte(double value)
{
	if (value <= 0.0)
		return 0;
	if (value >= 255.0)
		return 255;
	// The cast truncates, so adding 0.5 rounds to nearest: 127.5 becomes 128.
	return static_cast<unsigned char>(value + 0.5);
}
} // namespace

void MathLib_Init(float gamma, float texGamma, float brightness, int overbright, bool bAllow3DNow, bool bAllowSSE,
	bool bAllowSSE2, bool bAllowMMX)
{
	s_State.m_flGamma = gamma;
	s_State.m_flTexGamma = texGamma;
	s_State.m_flBrightness = brightness;
	s_State.m_nOverbright = overbright;

	// Textures are authored for texGamma; the display shows them at gamma, lifted by brightness.
	const double exponent = gamma > 0.0f ? texGamma / gamma : 1.0;
	for (int i = 0; i < 256; ++i)
	{
		const double linear = i / 255.0;
		// Brightness is added after the power, so it lifts black too: with 0.5, entry 0 becomes
		// 128.
		s_State.m_TexGammaTable[i] = ClampToByte((pow(linear, exponent) + brightness) * 255.0);
	}

	const CPUInformation &cpu = GetCPUInformation();
	s_State.m_b3DNowEnabled = bAllow3DNow && cpu.m_b3DNow;
	s_State.m_bSSEEnabled = bAllowSSE && cpu.m_bSSE;
	s_State.m_bSSE2Enabled = bAllowSSE2 && cpu.m_bSSE2;
	s_State.m_bMMXEnabled = bAllowMMX && cpu.m_bMMX;
	s_State.m_bInitialized = true;
}

const MathLibState &MathLib_GetState()
{
	return s_State;
}
