// num.h -- number helpers every module shares: saturating conversions,
// angle reduction, wrap-aware 16-bit stamps and the 15-bit generator.
//
// Values from files, segments and datagrams go through these before they
// index anything: a float cast to int is undefined in C++ when out of range.
#pragma once
#include <cstdint>

// Truncates toward zero like a cast; NaN gives 0, out of range clamps.
int     Num_toInt(double v);
int16_t Num_toShort(double v);
uint16_t Num_toUShort(double v);
// Rounds half away from zero, then saturates as Num_toInt.
int     Num_roundToInt(double v);
bool    Num_isFinite(double v);

// Reduces an angle into [lo, lo + period) with fmod; a non-finite angle gives lo.
double  Num_wrap(double angle, double lo, double period);
// Reduces into -pi..pi.
double  Num_wrapPi(double angle);
// Reduces into 0..2pi.
double  Num_wrapTwoPi(double angle);

// 16-bit stamps wrap every 65536 counts. The difference a - b as a signed
// 16-bit value: positive when a is newer than b within half a wrap.
int     Num_stampDiff16(uint16_t a, uint16_t b);
bool    Num_stampNewer16(uint16_t a, uint16_t b);   // a strictly newer than b

// The project's rand(): state := state * 214013 + 2531011 (mod 2^32),
// value = bits 16..30, 0..32767. State starts at 1.
constexpr int kNumRandMax = 32767;
int     Num_rand();
void    Num_srand(uint32_t seed);

template <typename T> static inline T Num_clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
