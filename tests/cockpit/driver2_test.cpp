// driver2_test.cpp -- the plug map and its threshold, the offsets' settle
// rule, the locator sequences, and the viewport fixed at the first draw.
#include "gl_fixture.h"
#include "cockpit_fixture.h"

#include <cmath>

using namespace pe;

// CockpitFixture's SetUp has already loaded the driver and started the machine before each test,
// so the panel's design values have been through the plugs. The tests start from that state, such
// as scale 100 and wiper mode 1, not from an empty engine.
class Driver2 : public CockpitFixture {
protected:
    RtObject* gdi() { return Rt_find("gdiObj"); }
    // Sends a value on plug -10 - element, as the channel would.
    void send(int element, float v) {
        // The value goes into the shared array first, and Rt_deliver then hands it to the driver.
        // Element 5, for example, arrives on plug -15.
        Session_Common.Location[element] = v;
        Rt_deliver();
    }
};

struct ToggleCase { const char* name; int element; float v; int (*read)(); int expected; };
// These wrappers give the engine's getters the one signature that the read pointer in ToggleCase
// can hold.
static int gridMode() { return CGrid_mode(); }
static int bGridMode() { return Grid_mode(); }
static int radialMode() { return Radial_mode(); }
static int wiperMode() { return Wiper_mode(); }
static int rSign() { return Wiper_rSign(); }
static int labels() { return Radar_unitsShown(); }
static int xMode() { return DBank_xEchoMode(); }
static int radarMode() { return Runtime_getRadarMode(); }
static int colorized() { return Radar_isColorized(); }
static int shown() { return Wiper_shown(); }
// A row named "is nothing" expects the design value: wiper mode stays 1 on 1.5, and radar mode
// stays 1 on 4.
static const ToggleCase kToggles[] = {
    {"Grid 2 is steady rings",         5, 2, gridMode, 1},
    {"Grid 3 is off, B-scope grid too", 5, 3, bGridMode, 0},
    {"Radial 3 is off",                6, 3, radialMode, 0},
    {"Radial 1 is swept",              6, 1, radialMode, 2},
    {"Wiper Mode 2 is back and forth", 1, 2, wiperMode, 2},
    {"Wiper Mode 1.5 is nothing",      1, 1.5f, wiperMode, 1},
    {"RWise 2 turns anticlockwise",    9, 2, rSign, -1},
    {"Labels 2 hides them",           12, 2, labels, 0},
    {"Terrain 3 is x-echo mode 2",    13, 3, xMode, 2},
    {"Terrain 1 is mode 0",           13, 1, xMode, 0},
    {"AR Mode 3 is the B-scope",      15, 3, radarMode, 3},
    {"AR Mode 4 is nothing",          15, 4, radarMode, 1},
    {"Colorize 1 is on",              22, 1, colorized, 1},
    {"Wiper 2 hides the sweep",       24, 2, shown, 0},
};
TEST_F(Driver2, PlugMapToggles) {
    for (const ToggleCase& c : kToggles) {
        SCOPED_TRACE(c.name);
        // The old value is sent back after the check so that rows don't depend on each other.
        // Without that, the 1.5 row would find wiper mode 2, left by the row before it, instead of
        // 1.
        const float was = Session_Common.Location[c.element];
        send(c.element, c.v);
        EXPECT_EQ(c.read(), c.expected);
        send(c.element, was);
    }
}

TEST_F(Driver2, ThresholdOfOneHundredth) {
    // A step of 0.005 from 100 is dropped. The next value, 100.02, is more than 0.01 away from
    // both 100 and 100.005, so it passes whichever of the two the driver compares with.
    send(7, 100.005f);
    EXPECT_FLOAT_EQ(Radar_scale(), 100) << "0.01 or less is no change";
    send(7, 100.02f);
    EXPECT_FLOAT_EQ(Radar_scale(), 100.02f);
    EXPECT_FLOAT_EQ(Radar_range(), 200);
}

struct ApertureCase { const char* name; float v; float end; };
// The order of the rows matters, because nothing is restored between them. The ignored 180 and 400
// expect the full circle that the 0 row set; straight after the 90 row they would find pi/2.
static const ApertureCase kApertures[] = {
    {"90 is +-90 degrees", 90, (float)(M_PI / 2)},
    {"0 is the full circle", 0, (float)M_PI},
    {"180 is ignored", 180, (float)M_PI},
    {"400 is ignored", 400, (float)M_PI},
};
TEST_F(Driver2, Aperture) {
    for (const ApertureCase& c : kApertures) {
        SCOPED_TRACE(c.name);
        send(2, c.v);
        EXPECT_NEAR(Wiper_sectorEnd(), c.end, 1e-5);
        EXPECT_NEAR(Wiper_sectorStart(), -c.end, 1e-5);
        EXPECT_NEAR(ARMode_aperture(), c.end, 1e-5);
    }
}

TEST_F(Driver2, DecayFive) {
    send(4, 5);
    EXPECT_NEAR(CGrid_decayValue(), 0.00333f, 1e-5);
    EXPECT_NEAR(Radial_decayValue(), 0.00333f, 1e-5);
    EXPECT_NEAR(PPIMode_inlays()->decay, 0.005f / 3, 1e-6);
    EXPECT_NEAR(BMode_inlays()->decay, 0.0025f / 3, 1e-6);
    // Worked through: -950 - 5 + 6000 = 5045, over 59 is 85.51, times 0.099 is 8.465, less 4.995
    // plus 90 is 93.47, and over 95 gives about 0.9839.
    EXPECT_NEAR(ARMode_decayFactor(), ((10 * -95 - 5 + 6000) / 59.0 * 0.099 - 4.995 + 90) / 95, 1e-4);
}

TEST_F(Driver2, ScaleOfZeroAndWindowSizeOfZeroAreIgnored) {
    send(7, 0);
    EXPECT_FLOAT_EQ(Radar_scale(), 100);
    const float span = ARMode_windowTrace().span;
    send(18, 0);
    EXPECT_FLOAT_EQ(ARMode_windowTrace().span, span);
}

TEST_F(Driver2, XOffsetMovesTheCentreOnlyAfterTwentyInputs) {
    EXPECT_EQ(Radar_centreX(), 0) << "the design value arrived among the first inputs";
    send(16, 0.5f);
    // 0.5 times 0.9 is 0.45, and 360 then means a radius of 800 in centre units. The clamped 3
    // gives 0.9 of the same 800, which is 720.
    EXPECT_NEAR(Radar_centreX(), 360, 1) << "0.45 of the radius";
    send(16, 3);
    EXPECT_NEAR(Radar_centreX(), 720, 1) << "clamped to 1, times 0.9";
}

TEST_F(Driver2, EarlyOffsetInputsAreRecordedButDoNotMove) {
    Driver2_reset();
    RtObject* o = gdi();
    Driver2Block* b = (Driver2Block*)o->userData;
    // A last value of 0 makes the 0.5 below a change well over the threshold, so it is the settle
    // rule that holds the centre still.
    b->lastSeen[16] = 0;
    Session_Common.Location[16] = 0.5f;
    Rt_deliver();
    EXPECT_EQ(Radar_centreX(), 0);
    EXPECT_FLOAT_EQ(b->lastSeen[16], 0.5f);
}

TEST_F(Driver2, LocatorPressMoveRelease) {
    // The PPI centre at window pixel (400, 400): a press there grabs it.
    Rt_setLocator(400, 400, 1);
    Rt_deliver();
    EXPECT_EQ(Runtime_getMouseButton(), 0) << "the press waits for its y";
    Rt_setLocator(400, 401, 1);
    Rt_deliver();
    EXPECT_EQ(Runtime_getMouseButton(), 1) << "a y after the press is the mouse-down";
    EXPECT_EQ(Wiper_dragging(), 1);
    Rt_setLocator(500, 300, 1);
    Rt_deliver();
    // The pointer went 100 window pixels to the right and the centre moved 200, so a centre unit
    // is half a window pixel here.
    EXPECT_EQ(Radar_centreX(), 200) << "further y moves drag";
    // The position stays at (500, 300) and only the button changes, so the mouse-up can't depend
    // on a new y.
    Rt_setLocator(500, 300, 0);
    Rt_deliver();
    EXPECT_EQ(Wiper_dragging(), 0) << "the release still sends the mouse-up";
    EXPECT_EQ(Runtime_getMouseButton(), 0);
}

TEST_F(Driver2, PlugsOutsideTheMapAndMinus128DoNothing) {
    const int before = Driver2_plugInputs();
    RtObject* o = gdi();
    // Rt_callDriver goes to the driver directly, without the Location array. By the -10 - element
    // rule, -9 would be element -1 and -36 element 26.
    Rt_callDriver(o, GdiPlugIn, -128);
    Rt_callDriver(o, GdiPlugIn, -36);
    Rt_callDriver(o, GdiPlugIn, -9);
    EXPECT_EQ(Driver2_plugInputs(), before + 3) << "every call is counted";
    testing::internal::CaptureStdout();
    Rt_callDriver(o, GdiError, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error driver called.\n");
}

TEST_F(Driver2, NoSelectionReads99999) {
    RtObject* o = gdi();
    Rt_callDriver(o, GdiUpdate, 0);
    const Driver2Block* b = (const Driver2Block*)o->userData;
    EXPECT_FLOAT_EQ(b->selectedId, 99999);
    EXPECT_FLOAT_EQ(b->selectedRange, 99999);
    EXPECT_FLOAT_EQ(b->selectedAzimuth, 99999);
    EXPECT_FLOAT_EQ(b->updateCounter, 1);
}

// The viewport needs a real draw: a GL window of the crt's size.
class Driver2Draw : public GlFixture {
protected:
    // gtest runs the constructor before SetUp, so the size is already in place when the fixture is
    // set up.
    Driver2Draw() { width = kCrtWidth; height = kCrtHeight; }
};

// The box is 400 by 300 with its lower left corner at (100, 100). A twentieth is 20 across and 15
// up, added on both sides: origin 80, 85 and size 440 by 330.
TEST_F(Driver2Draw, ViewportIsTheBoxGrownByATwentieth) {
    DBank_setKey(TestEnv_uniqueKey());
    DBank_setReplayPath("/nonexistent/fdtest.txt");
    Runtime_reset();
    Rt_reset();
    Driver2_reset();
    static const RtObjectSpec objects[] = {{"gdiObj", "", "", RtGdi, 0, 0, 0, "", -1, 100, 128, 400, 300}};
    ASSERT_TRUE(Rt_loadPrototype(objects, 1));
    Rt_setWindowHeight(kCrtHeight);   // box bottom at 528 - 428 = 100
    Rt_registerDriver(&g_driver2);
    ASSERT_TRUE(Rt_attachDriver("gdiObj", "driver2"));
    testing::internal::CaptureStdout();
    Rt_loadDrivers();
    Rt_drawObject("gdiObj");
    // The second draw shows that the margin isn't added again to an already grown viewport.
    Rt_drawObject("gdiObj");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("500 100 (20) - 400 100 (15)\n"), std::string::npos) << out;
    int vp[4];
    ASSERT_TRUE(Driver2_viewport(vp));
    EXPECT_EQ(vp[0], 80);
    EXPECT_EQ(vp[1], 85);
    EXPECT_EQ(vp[2], 440);
    EXPECT_EQ(vp[3], 330);
    EXPECT_EQ(Runtime_getFrameCount(), 2) << "each draw steps the engine once";
    Rt_removeDrivers();
}

TEST_F(Driver2Draw, HiddenScopeDoesNotStepAndPowerCyclesContinue) {
    DBank_setKey(TestEnv_uniqueKey());
    DBank_setReplayPath("/nonexistent/fdtest.txt");
    Runtime_reset();
    Rt_reset();
    Driver2_reset();
    ASSERT_TRUE(Scope_createPanel());
    testing::internal::CaptureStdout();
    Rt_loadDrivers();
    Rt_startMachine(&g_scopeMain);
    Rt_drawObject("gdiObj");
    EXPECT_EQ(Runtime_getFrameCount(), 0) << "hidden before power on: not drawn, not stepped";
    Rt_setControl(&g_scopeMain, "ON/OFF", 0, "on");
    Rt_drawObject("gdiObj");
    Rt_drawObject("gdiObj");
    // Read after two drawn frames and before power off, so the later comparison covers the hidden
    // draw and the switching itself.
    const float angle = Wiper_getAngle();
    Rt_setControl(&g_scopeMain, "ON/OFF", 0, "off");
    Rt_drawObject("gdiObj");
    EXPECT_EQ(Runtime_getFrameCount(), 2);
    Rt_setControl(&g_scopeMain, "ON/OFF", 0, "on");
    EXPECT_FLOAT_EQ(Wiper_getAngle(), angle) << "the engine kept its state while hidden";
    Rt_drawObject("gdiObj");
    EXPECT_EQ(Runtime_getFrameCount(), 3);
    Rt_removeDrivers();
    // Ends the capture and drops the text; gtest allows only one stdout capture at a time, so one
    // left open would break the next.
    testing::internal::GetCapturedStdout();
}
