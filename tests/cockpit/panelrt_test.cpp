// panelrt_test.cpp -- the panel runtime: the state machine "MAIN", plug
// delivery in element order and on change, toolkit calls and refusals.
#include "cockpit_fixture.h"

#include <cmath>
#include <vector>

using CockpitRuntime = CockpitFixture;

// The fixture has already started the runtime when the body runs, so these are checks on the state
// after start with no control touched yet.
TEST_F(CockpitRuntime, StartHidesTheScopeAndWiresThePlugs) {
    EXPECT_EQ(g_scopeMain.state, ScopeWaitPower);
    EXPECT_FALSE(Rt_objectShown("gdiObj"));
    EXPECT_EQ(Driver2_plugInputs(), 26) << "one input per wired plug";
    EXPECT_NE(loadOutput.find("driver2::load_fct\n"), std::string::npos);
    EXPECT_EQ(Rt_liveAllocations(), 1) << "the driver block";
}

// text is nullptr for controls driven by number and holds the word for the ON/OFF button. from is
// the state asserted before the event and to the state expected after it.
struct MachineCase { const char* name; const char* control; float value; const char* text; int from, to; };
// The rows run on one runtime without a restart, so each row's to is the next row's from. A row
// added or moved must keep that chain unbroken, and the last one ends in ScopeWaitPower again.
static const MachineCase kMachine[] = {
    {"other controls leave waitpower alone",   "Noise",  20, nullptr, ScopeWaitPower, ScopeWaitPower},
    {"a pot leaves waitpower alone",           "Speed",  30, nullptr, ScopeWaitPower, ScopeWaitPower},
    {"power on",                               "ON/OFF", 0,  "on",    ScopeWaitPower, ScopePower1},
    {"power on again changes nothing",         "ON/OFF", 0,  "on",    ScopePower1,    ScopePower1},
    {"speed pot stays in power1",              "Speed",  30, nullptr, ScopePower1,    ScopePower1},
    {"decay pot stays in power1",              "Decay",  12, nullptr, ScopePower1,    ScopePower1},
    {"a toggle stays in power1",               "Grid",   2,  nullptr, ScopePower1,    ScopePower1},
    {"power off",                              "ON/OFF", 0,  "off",   ScopePower1,    ScopeWaitPower},
};
TEST_F(CockpitRuntime, MainTransitions) {
    for (const MachineCase& c : kMachine) {
        SCOPED_TRACE(c.name);
        // An ASSERT rather than an EXPECT: once one row leaves the wrong state, the rows after it
        // would start from a false premise.
        ASSERT_EQ(g_scopeMain.state, c.from);
        // set returns true for rows that change no state as well, so the result tells that the
        // control accepted the value, not that the machine moved.
        EXPECT_TRUE(set(c.control, c.value, c.text));
        EXPECT_EQ(g_scopeMain.state, c.to);
        // The object's visibility has to follow the state in both directions: shown in ScopePower1
        // and hidden again after power off.
        EXPECT_EQ(Rt_objectShown("gdiObj"), c.to == ScopePower1);
    }
}

TEST_F(CockpitRuntime, PowerOnDrivesTheFrameControls) {
    set("X Offset", 0.5f);
    set("AR Win Size", 70);
    set("Power", 0.9f);
    set("ON/OFF", 0, "on");
    // The three pots were set before power on, yet of 0.5, 70 and 0.9 only 0.5 turns up among the
    // elements checked here. Element 18 holds 20, not the 70 set above.
    EXPECT_FLOAT_EQ(Session_Common.Location[16], 0);
    EXPECT_FLOAT_EQ(Session_Common.Location[11], 0);
    EXPECT_FLOAT_EQ(Session_Common.Location[18], 20);
    EXPECT_FLOAT_EQ(Session_Common.Location[23], 0.5f);
}

TEST_F(CockpitRuntime, PotEventsReachTheDriverAsPlugMinus128) {
    set("ON/OFF", 0, "on");
    // Taken after power on, so that plug inputs sent by that transition do not enter the count.
    const int before = Driver2_plugInputs();
    set("Speed", 33);
    EXPECT_FLOAT_EQ(Retrieve_Float_Global("Poten_Val"), 33);
    EXPECT_EQ(Driver2_plugInputs(), before + 1) << "Drive_Gdi is one plug-input call";
    // The plug call is counted at once, but Wiper_speed still reads 20 until frame() has run. Code
    // that reads the speed straight after set sees the old value.
    EXPECT_FLOAT_EQ(pe::Wiper_speed(), 20) << "plug -128 is ignored; the value comes through the channel";
    frame();
    EXPECT_FLOAT_EQ(pe::Wiper_speed(), 33);
}

TEST_F(CockpitRuntime, ChangesGoOutInElementOrderOnlyWhenChanged) {
    const int before = Driver2_plugInputs();
    // The elements are written directly, with no control or event involved, so it is frame() that
    // has to notice the two changes. They are written with the higher index first and give one
    // plug input each.
    Session_Common.Location[7] = 150;
    Session_Common.Location[2] = 90;
    frame();
    EXPECT_EQ(Driver2_plugInputs(), before + 2);
    frame();
    EXPECT_EQ(Driver2_plugInputs(), before + 2) << "unchanged elements are not sent again";
    EXPECT_FLOAT_EQ(pe::Radar_scale(), 150);
    // Element 2 is in degrees and the wiper works in radians, so 90 arrives as pi / 2. Element 7
    // reaches the radar scale unconverted, 150 as 150.
    EXPECT_NEAR(pe::Wiper_sectorEnd(), M_PI / 2, 1e-5);
}

struct RefusalCase { const char* name; const char* control; float value; const char* text; };
// The control names in the first five rows exist, and the machine test has Speed accept 30 and
// Grid accept 2, so there it is the value that is refused. In the last two rows it is the name.
static const RefusalCase kRefusals[] = {
    {"a two-position toggle has no 3",  "Wiper Mode", 3,   nullptr},
    {"a toggle has no 1.5",             "Grid",       1.5f, nullptr},
    {"a pot above its range",           "Speed",      51,  nullptr},
    {"not a number",                    "Noise",      NAN, nullptr},
    {"a button takes on or off only",   "ON/OFF",     0,   "maybe"},
    {"no such control",                 "Volume",     1,   nullptr},
    {"a field is not a control",        "DIST",       1,   nullptr},
};
TEST_F(CockpitRuntime, ControlValuesThatDoNotExistAreRefused) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(set(c.control, c.value, c.text));
    }
    // A refused value must not reach the machine as an event; the "maybe" row would otherwise be
    // able to move it by way of ON/OFF.
    EXPECT_EQ(g_scopeMain.state, ScopeWaitPower);
}

TEST_F(CockpitRuntime, ConnectPlugChecksItsArguments) {
    // What the refused calls print is captured and dropped, which keeps it out of the test log.
    // Only the return values are checked.
    testing::internal::CaptureStdout();
    // Each of the three calls spoils a different argument: the channel name, then the element
    // index with 200, then the object name.
    EXPECT_EQ(Connect_Plug("gdiObj.gdi", -10, "Session_Other", "Location", -1, 0, 1), -1);
    EXPECT_EQ(Connect_Plug("gdiObj.gdi", -10, "Session_Common", "Location", -1, 200, 1), -1);
    EXPECT_EQ(Connect_Plug("noObj.gdi", -10, "Session_Common", "Location", -1, 0, 1), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Hide_Object("lcd", "gdiObj"), -1) << "only the display crt exists";
    EXPECT_EQ(Drive_Pot(Get_Frame("ppiObj", "", 0, 0), "spd_pot", 1), -1) << "spd_pot is not in ppiObj";
}

TEST_F(CockpitRuntime, OutputPlugsFillTheFields) {
    frame();
    // With no echo selected, a frame fills all three output elements with 99999, so a reader can
    // tell "nothing selected" from a real range or azimuth of 0.
    EXPECT_FLOAT_EQ(Session_Common.Location[30], 99999);
    EXPECT_FLOAT_EQ(Session_Common.Location[31], 99999);
    EXPECT_FLOAT_EQ(Session_Common.Location[32], 99999);
    pe::PanelBankEcho e{};
    e.id = 42;
    e.azimuth = 0.5f;
    e.range = 60;
    // The echo is filed before it is selected, and another frame is needed after that to carry its
    // values into the elements.
    pe::DBank_updateEchoList(e, 1);
    pe::DBank_selectEcho(42);
    frame();
    EXPECT_FLOAT_EQ(Session_Common.Location[30], 42);
    EXPECT_FLOAT_EQ(Session_Common.Location[31], 60);
    // The bank keeps the azimuth in radians and the field shows degrees: 0.5 x 180 / pi = 28.6479.
    EXPECT_NEAR(Session_Common.Location[32], 28.6479f, 1e-3);
}

TEST_F(CockpitRuntime, RemoveFreesTheBlock) {
    testing::internal::CaptureStdout();
    // Start left exactly one live allocation, so a count of 0 afterwards shows that the driver's
    // block was given back.
    Rt_removeDrivers();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "driver2::remove_fct\n");
    EXPECT_EQ(Rt_liveAllocations(), 0);
}

// A machine of its own: NILEVENT chains and patterns.
static std::vector<int> s_actions;
// Logs the action numbers in call order. The log is a file-wide static, so a test clears it before
// starting its machine.
static int record(RtStateMachine*, const RtEventData*, int, int action) { s_actions.push_back(action); return 0; }
TEST(CockpitMachine, NilEventsChainAndPatternsMatchWholeValues) {
    // The columns are state, event type, control, pattern, action and next state. The last row
    // shows which is which: in state 2 it runs action 3 and goes to state 0.
    static const RtTransition t[] = {
        {0, RtNilEvent, nullptr, nullptr, 1, 1},
        {1, RtNilEvent, nullptr, nullptr, 2, 2},
        {2, RtButtonEvent, "b", "^(on)$", 3, 0},
    };
    // The 3 is the number of rows in t and the 0 the starting state. The count is passed by hand,
    // so it must change along with the table.
    RtStateMachine sm{"T", t, 3, 0, record, RtEventData{}};
    s_actions.clear();
    Rt_startMachine(&sm);
    // Starting runs through both NILEVENT rows in one call, 0 to 1 to 2, and rests in state 2
    // because the row there waits for a button.
    EXPECT_EQ(sm.state, 2);
    // "onward" begins with "on", so it would pass if the pattern were matched as a prefix. Control
    // and event type are right, which leaves the text as the only ground for refusal.
    RtEventData ev{RtButtonEvent, 1, "onward"};
    EXPECT_FALSE(Rt_postEvent(&sm, "b", ev));
    snprintf(ev.value, sizeof ev.value, "on");
    EXPECT_TRUE(Rt_postEvent(&sm, "b", ev));
    EXPECT_EQ(sm.state, 2) << "back to 0, then the NILEVENTs again";
    // 1 and 2 come from the start, the refused event adds nothing, 3 comes from the button, and
    // the second 1 and 2 from the chain that runs again after the return to state 0.
    EXPECT_EQ(s_actions, (std::vector<int>{1, 2, 3, 1, 2}));
}
