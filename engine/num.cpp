// num.cpp -- saturating conversions, angle reduction, stamps, generator.
#include "num.h"

#include <climits>
#include <cmath>

bool Num_isFinite(double v) { return std::isfinite(v); }

int Num_toInt(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before the cast, since casting an out-of-range value is undefined.
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return (int)v;
}

int16_t Num_toShort(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return INT16_MAX;
    if (v <= -32768.0) return INT16_MIN;
    return (int16_t)v;
}

uint16_t Num_toUShort(double v) {
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 65535.0) return UINT16_MAX;
    return (uint16_t)v;
}

int Num_roundToInt(double v) {
    if (std::isnan(v)) return 0;
    return Num_toInt(v < 0 ? v - 0.5 : v + 0.5);
}

// For example, -4 with lo -pi and period 2 pi lies 0.858 below lo and comes out as about 2.283.
double Num_wrap(double angle, double lo, double period) {
    if (!std::isfinite(angle) || !(period > 0)) return lo;
    double r = std::fmod(angle - lo, period);
    // fmod keeps the sign of its first argument, so an angle below lo leaves a negative remainder.
    if (r < 0) r += period;
    if (r >= period) r = 0;   // fmod of a tiny negative can round up to period
    return lo + r;
}

double Num_wrapPi(double angle) { return Num_wrap(angle, -M_PI, 2.0 * M_PI); }
double Num_wrapTwoPi(double angle) { return Num_wrap(angle, 0.0, 2.0 * M_PI); }

// The inner cast reduces modulo 65536: 2 against 65535 gives 3. Stamps exactly 32768 apart give
// -32768 both ways, so neither counts as newer.
int Num_stampDiff16(uint16_t a, uint16_t b) { return (int16_t)(uint16_t)(a - b); }
bool Num_stampNewer16(uint16_t a, uint16_t b) { return Num_stampDiff16(a, b) > 0; }

static uint32_t s_randState = 1;

int Num_rand() {
    // Unsigned arithmetic wraps by definition; from state 1 the first value is 41.
    s_randState = s_randState * 214013u + 2531011u;
    return (int)((s_randState >> 16) & 0x7FFF);
}

void Num_srand(uint32_t seed) { s_randState = seed; }
