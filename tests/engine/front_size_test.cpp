// front_size_test.cpp -- the width "x" height size text of the GLUT and
// the width-by-height front ends: how a text reads, the client area a
// named size leaves, and the fall-back for sizes that leave no window.
#include "front_size.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstdlib>
#include <string>

// One row pairs a size text with the two numbers it must read as; the text may be null, so the
// parser has to accept that as well as an empty string.
struct ParseCase { const char* name; const char* text; int width, height; };
// The eleven-character limit cuts "1024x7681234" to "1024x768123", so the height reads 768123. In
// "10x20x30" the split at the last x leaves "10x20" on the left, which reads as 10 because number
// reading stops at the first non-digit.
static const ParseCase kParse[] = {
    {"width by height",                      "800x600",      800, 600},
    {"one number is both sides",             "1024",         1024, 1024},
    {"upper-case X is no separator",         "640X480",      640, 640},
    {"a run of x splits at its ends",        "1280xx720",    1280, 720},
    {"split at the last x",                  "10x20x30",     10, 30},
    {"only eleven characters count",         "1024x7681234", 1024, 768123},
    {"no digits read 0",                     "widexhigh",    0, 0},
    {"a part without digits reads 0",        "x600",         0, 600},
    {"nothing after the x reads 0",          "800x",         800, 0},
    {"leading number as atoi",               "800px x 600",  800, 600},
    {"a sign is read",                       "-5x-7",        -5, -7},
    {"beyond an int saturates",              "99999999999",  INT_MAX, INT_MAX},
    {"empty text",                           "",             0, 0},
    {"null text",                            nullptr,        0, 0},
};

TEST(FrontSize, ParsesTheSizeText) {
    for (const ParseCase& c : kParse) {
        // Adds the row's name to a failure message, since every row shares the same two checks.
        SCOPED_TRACE(c.name);
        const FrontSize s = FrontSize_parse(c.text);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
    }
}

TEST(FrontSize, ClientAreaIsTheNamedSizeLessTheFrame) {
    const FrontSize c = FrontSize_client(FrontSize{1000, 1000});
    // The frame takes 7 from the width and 27 from the height: 1000 - 7 = 993 and 1000 - 27 = 973.
    EXPECT_EQ(c.width, 993);
    EXPECT_EQ(c.height, 973);
    // Both subtractions would pass below INT_MIN; the height starts 3 above it but loses 27.
    const FrontSize low = FrontSize_client(FrontSize{INT_MIN, INT_MIN + 3});
    EXPECT_EQ(low.width, INT_MIN) << "saturates instead of wrapping";
    EXPECT_EQ(low.height, INT_MIN);
}

// The variable against each program's default: the client area opened,
// and whether a warning names the variable.
struct EnvCase { const char* name; const char* value; const char* fallback; int width, height; bool warns; };
// The fallback is a named size too, so it also loses the frame. It replaces both sides at once:
// "7x600" leaves a client width of 0, and the result is 993 by 973, not 993 by 573.
static const EnvCase kEnv[] = {
    {"unset, sized default",         nullptr,     "1000x1000", 993, 973, false},
    {"unset, GLUT default",          nullptr,     "1280x800", 1273, 773, false},
    {"width by height",              "800x600",   "1000x1000", 793, 573, false},
    {"one number",                   "1000",      "1280x800", 993, 973, false},
    {"smallest usable",              "8x28",      "1000x1000", 1, 1, false},
    {"frame only: no client width",  "7x600",     "1000x1000", 993, 973, true},
    {"frame only: no client height", "800x27",    "1000x1000", 993, 973, true},
    {"zero",                         "0",         "1280x800", 1273, 773, true},
    {"not a number",                 "big",       "1000x1000", 993, 973, true},
    {"negative",                     "-800x600",  "1000x1000", 993, 973, true},
    {"beyond any screen",            "99999x600", "1000x1000", 993, 973, true},
};

TEST(FrontSize, ClientAreaFromTheEnvironmentFallsBackWithAWarning) {
    for (const EnvCase& c : kEnv) {
        SCOPED_TRACE(c.name);
        // The final 1 overwrites the value left by the previous row.
        if (c.value) setenv("TERUX_WINSIZE", c.value, 1);
        else unsetenv("TERUX_WINSIZE");
        testing::internal::CaptureStderr();
        const FrontSize s = FrontSize_clientFromEnv(c.fallback);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.height, c.height);
        // Checks both directions: a usable or unset value must not put the variable's name on
        // stderr.
        EXPECT_EQ(err.find("TERUX_WINSIZE") != std::string::npos, c.warns) << err;
    }
    // The last row leaves a value set, which later tests in this process would otherwise inherit.
    unsetenv("TERUX_WINSIZE");
}
