// num_test.cpp -- saturating conversions, angle reduction, stamps, generator.
#include "num.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>

// Pins the Num functions at the edges of their ranges, where a plain cast or comparison would be
// undefined or wrong. The tables pair an input with its expected result, and SCOPED_TRACE names
// the failing row. The remaining tests check single values directly.
struct ToIntCase { const char* name; double in; int expected; };
static const ToIntCase kToInt[] = {
    {"truncates like a cast", 2.9, 2},
    {"truncates negatives toward zero", -2.9, -2},
    {"NaN gives zero", NAN, 0},
    {"clamps high", 1e20, INT_MAX},
    {"clamps low", -1e20, INT_MIN},
    {"infinity clamps", INFINITY, INT_MAX},
};

TEST(Num, SaturatingToInt) {
    for (const ToIntCase& c : kToInt) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Num_toInt(c.in), c.expected);
    }
}

TEST(Num, SaturatingShortAndRounding) {
    EXPECT_EQ(Num_toShort(40000.0), 32767);
    EXPECT_EQ(Num_toShort(-40000.0), -32768);
    EXPECT_EQ(Num_toShort(NAN), 0);
    EXPECT_EQ(Num_toUShort(70000.0), 65535);
    EXPECT_EQ(Num_toUShort(-3.0), 0);
    // Halves round away from zero, in both directions.
    EXPECT_EQ(Num_roundToInt(2.5), 3);
    EXPECT_EQ(Num_roundToInt(-2.5), -3);
    EXPECT_EQ(Num_roundToInt(50.02), 50);
}

struct WrapCase { const char* name; double in; double expected; };
static const WrapCase kWrapPi[] = {
    {"inside stays", 1.0, 1.0},
    {"just past pi wraps to the negative side", M_PI + 0.5, -M_PI + 0.5},
    {"many turns reduce fully", 20.0 * M_PI + 0.25, 0.25},
    {"negative many turns", -21.0 * M_PI, -M_PI},
    {"NaN gives the low end", NAN, -M_PI},
};

TEST(Num, WrapIntoPlusMinusPi) {
    for (const WrapCase& c : kWrapPi) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Num_wrapPi(c.in), c.expected, 1e-9);
        EXPECT_GE(Num_wrapPi(c.in), -M_PI);
        EXPECT_LT(Num_wrapPi(c.in), M_PI);
    }
    EXPECT_NEAR(Num_wrapTwoPi(-0.5), 2 * M_PI - 0.5, 1e-12);
}

TEST(Num, StampsCompareAcrossTheWrap) {
    EXPECT_TRUE(Num_stampNewer16(5, 65530));     // 5 came after 65530
    EXPECT_FALSE(Num_stampNewer16(65530, 5));
    // The difference is taken modulo 65536: 5 - 65530 + 65536 = 11, a small step forward.
    EXPECT_EQ(Num_stampDiff16(5, 65530), 11);
    EXPECT_FALSE(Num_stampNewer16(7, 7));
}

TEST(Num, FifteenBitGeneratorSequence) {
    Num_srand(1);
    const int expected[] = {41, 18467, 6334, 26500};
    for (int e : expected) EXPECT_EQ(Num_rand(), e);
    // Seeding again with the same value restarts the sequence, so 41 must come back.
    Num_srand(1);
    EXPECT_EQ(Num_rand(), 41);
}
