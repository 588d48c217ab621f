// The SDK's math library: gamma tables and the choice of vector instruction sets.
#ifndef MATHLIB_MATHLIB_H
#define MATHLIB_MATHLIB_H

struct MathLibState
{
	bool m_bInitialized;
	bool m_b3DNowEnabled;
	bool m_bSSEEnabled;
	bool m_bSSE2Enabled;
	bool m_bMMXEnabled;
	float m_flGamma;
	float m_flTexGamma;
	float m_flBrightness;
	int m_nOverbright;
	unsigned char m_TexGammaTable[256]; // linear texture value to display value
};

// Builds the gamma tables and enables each instruction set that is both allowed and
// reported by the processor query of tier0.
void MathLib_Init(float gamma, float texGamma, float brightness, int overbright, bool bAllow3DNow, bool bAllowSSE,
	bool bAllowSSE2, bool bAllowMMX);

const MathLibState &MathLib_GetState();

#endif // MATHLIB_MATHLIB_H
