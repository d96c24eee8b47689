// runtime_test.cpp -- the runtime's defaults, clamps and mode setters.
#include "runtime.h"

#include "radar.h"
#include "rings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

// Calls the runtime's setters and mouse entry points directly and reads the outcome back from the
// global g_runtime, from g_radarView or from a hook's counter. That state outlives a single test,
// so several tests first set the fields they depend on, and some put the ring, the mode, the
// environment or the hook back at the end. Tables of cases drive the clamps and the window size,
// with SCOPED_TRACE naming the row that fails.
TEST(Runtime, TitleNamesTheVersion) {
    EXPECT_EQ(strncmp(Runtime_getTitle(), "Terux 4.3.1 - ", 14), 0) << Runtime_getTitle();
}

TEST(Runtime, DefaultsAfterTimingInit) {
    Runtime_initTiming();
    EXPECT_EQ(g_runtime.radarMode, 2);
    EXPECT_EQ(g_runtime.echoDrawMode, 2);
    EXPECT_EQ(g_runtime.decayOn, 1);
    EXPECT_EQ(g_runtime.showInfos, 0);
    EXPECT_FLOAT_EQ(g_runtime.contrast, 1.0f);
    EXPECT_FLOAT_EQ(g_runtime.gridContrast, 1.0f);
    // The default is held as a period, so its inverse is rounded to a whole rate before the
    // comparison with 30.
    EXPECT_EQ((int)std::lround(1.0 / g_runtime.wantedPeriod), 30);
}

struct ClampCase {
    const char* name;
    void (*set)(float);
    float in;
    float* field;
    float expected;
};

TEST(Runtime, SettersClampAndIgnoreNonFinite) {
    const ClampCase cases[] = {
        {"contrast above 2", Runtime_setContrast, 5.0f, &g_runtime.contrast, 2.0f},
        {"contrast below 0", Runtime_setContrast, -1.0f, &g_runtime.contrast, 0.0f},
        {"grid contrast below 0", Runtime_setGridContrast, -1.0f, &g_runtime.gridContrast, 0.0f},
        {"grid contrast above 3", Runtime_setGridContrast, 7.0f, &g_runtime.gridContrast, 3.0f},
        {"noise above 1000", Runtime_setNoise, 2000.0f, &g_runtime.noise, 1000.0f},
        {"noise inside", Runtime_setNoise, 12.5f, &g_runtime.noise, 12.5f},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(c.in);
        EXPECT_FLOAT_EQ(*c.field, c.expected);
        c.set(NAN);
        EXPECT_FLOAT_EQ(*c.field, c.expected) << "NaN must keep the old value";
        // Infinity must be dropped before the clamp, not clamped: in the row below 0, an infinity
        // that reached the clamp would turn the stored 0 into 2.
        c.set(INFINITY);
        EXPECT_FLOAT_EQ(*c.field, c.expected) << "infinity must keep the old value";
    }
}

TEST(Runtime, RotationOffsetOnlyWhileTheOffCentreRingIsOn) {
    ARing_set(0);
    // Written directly, because the setter ignores calls while the ring is off and so could not
    // reset the field.
    g_runtime.rotationOffset = 0;
    Runtime_setRotationOffset(45);
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, 0.0f);
    ARing_set(1);
    Runtime_setRotationOffset(200);
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, 180.0f);
    Runtime_setRotationOffset(-30);
    EXPECT_FLOAT_EQ(g_runtime.rotationOffset, -30.0f);
    ARing_set(0);
}

TEST(Runtime, UnknownRadarModeIsStored) {
    Runtime_setRadarMode(7);
    EXPECT_EQ(g_runtime.radarMode, 7);
    Runtime_setRadarMode(2);
    EXPECT_EQ(g_runtime.radarMode, 2);
}

TEST(Runtime, WindowSizeSetsTheViewBeforeInit) {
    // Starting from -1 makes the 0 expected below proof that the setter changed the state.
    g_runtime.initState = -1;
    Runtime_setWindowSize(600, 600);
    EXPECT_EQ(g_runtime.initState, 0);
    EXPECT_EQ(g_radarView.viewWidth, 600);
    EXPECT_EQ(g_radarView.viewHeight, 600);
    EXPECT_EQ(g_radarView.radius, 600);
}

struct WinSizeCase { const char* name; const char* value; int expected; };
static const WinSizeCase kWinSizes[] = {
    {"unset", nullptr, 1000},
    {"a number", "600", 600},
    {"not a number", "big", 1000},
    {"zero", "0", 1000},
    {"negative", "-40", 1000},
};

TEST(Runtime, WindowSizeFromEnvironment) {
    for (const WinSizeCase& c : kWinSizes) {
        SCOPED_TRACE(c.name);
        if (c.value) setenv("TERUX_WINSIZE", c.value, 1);
        else unsetenv("TERUX_WINSIZE");
        EXPECT_EQ(Runtime_windowSizeFromEnv(), c.expected);
    }
    unsetenv("TERUX_WINSIZE");
}

TEST(Runtime, MoveWithoutAButtonReachesNoHook) {
    // Static because a lambda passed as a plain function pointer cannot capture; the value
    // therefore survives a repeated run and is reset on the next line.
    static int moves;
    moves = 0;
    Runtime_setMouseMoveHook([](int, int) { moves++; });
    g_runtime.mouseButton = 0;
    Runtime_mouseMove(10, 10);
    EXPECT_EQ(moves, 0);
    Runtime_mouseDown(10, 10, 3);
    Runtime_mouseMove(12, 12);
    EXPECT_EQ(moves, 1);
    Runtime_mouseUp(12, 12, 3);
    EXPECT_EQ(g_runtime.mouseButton, 0);
    Runtime_mouseMove(14, 14);
    EXPECT_EQ(moves, 1);
    Runtime_setMouseMoveHook(nullptr);
}
