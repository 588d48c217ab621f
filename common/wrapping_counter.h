// The modules' counters go up with no bound: past the largest int they carry on from the
// smallest, modulo 2^32.
#ifndef COMMON_WRAPPING_COUNTER_H
#define COMMON_WRAPPING_COUNTER_H

// A rise of amount at once; the addition is done unsigned, where wrapping is defined.
inline int AddWrapping(int value, unsigned int amount)
{
	return static_cast<int>(static_cast<unsigned int>(value) + amount);
}

#endif // COMMON_WRAPPING_COUNTER_H
