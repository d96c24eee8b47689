// scope_logic.cpp -- the panel's transition logic (state machine "MAIN")
// and its prototype data; see scope_logic.h.
//
// Sections: prototype, transitions.

#include "scope_logic.h"
#include "driver2.h"

// ---- Prototype ----

// gdiObj's box inside the crt area leaves a twentieth of its size on every
// side, which the driver's viewport grows back into.
const RtObjectSpec kScopePrototype[] = {
    // name        parent    caption          kind       value   min   max  text  el    x    y    w    h
    {"ppiObj",     "",       "",              RtFrame,   0,      0,    0,   "",   -1,   0,   0,   0,   0},
    {"gdiObj",     "",       "",              RtGdi,     0,      0,    0,   "",   -1,  24,  24, 480, 480},
    {"locator",    "",       "",              RtLocator, 0,      0,    0,   "",   19,   0,   0,   0,   0},
    {"power",      "",       "ON/OFF",        RtButton,  0,      0,    1,   "off", -1, 570,  20,  90,  40},
    {"spd_pot",    "",       "Speed",         RtPot,     20,     0,   50,   "",    0, 570,  90, 160,  24},
    {"wmode",      "",       "Wiper Mode",    RtToggle2, 1,      1,    2,   "",    1, 750,  90,  80,  24},
    {"aperture",   "",       "Aperture",      RtKnob,    0,      0,  170,   "",    2, 570, 150,  70,  70},
    {"beamoff",    "",       "Beam Offset",   RtKnob,    0,   -180,  180,   "",    3, 660, 150,  70,  70},
    {"dcy_pot",    "",       "Decay",         RtPot,     10,     0,   30,   "",    4, 570, 260, 160,  24},
    {"grid",       "",       "Grid",          RtToggle3, 1,      1,    3,   "",    5, 750, 150,  80,  24},
    {"radial",     "",       "Radial",        RtToggle3, 1,      1,    3,   "",    6, 750, 200,  80,  24},
    {"scale",      "",       "Scale",         RtKnob,    100,   10,  200,   "",    7, 750, 250,  70,  70},
    {"contrast",   "",       "Contrast",      RtPot,     1,     -5,    5,   "",    8, 570, 310, 160,  24},
    {"rwise",      "",       "RWise",         RtToggle2, 1,      1,    2,   "",    9, 850,  90,  80,  24},
    {"noise",      "",       "Noise",         RtPot,     10,     0,   50,   "",   10, 570, 360, 160,  24},
    {"poty",       "ppiObj", "Y Offset",      RtPot,     0,     -1,    1,   "",   11, 570, 460, 160,  24},
    {"labels",     "",       "Labels",        RtToggle2, 1,      1,    2,   "",   12, 850, 150,  80,  24},
    {"terrain",    "",       "Terrain",       RtToggle3, 2,      1,    3,   "",   13, 850, 200,  80,  24},
    {"incrust",    "",       "Incrust",       RtToggle2, 1,      1,    2,   "",   14, 950,  90,  80,  24},
    {"armode",     "",       "AR Mode",       RtToggle3, 1,      1,    3,   "",   15, 950, 150,  80,  24},
    {"potx",       "ppiObj", "X Offset",      RtPot,     0,     -1,    1,   "",   16, 570, 410, 160,  24},
    {"potwp",      "ppiObj", "AR Win Pos",    RtPot,     0,     -1,    1,   "",   17, 750, 410, 160,  24},
    {"potwz",      "ppiObj", "AR Win Size",   RtPot,     20,     1,  100,   "",   18, 750, 460, 160,  24},
    {"colorize",   "",       "Colorize",      RtToggle2, 2,      1,    2,   "",   22, 950, 200,  80,  24},
    {"arpower",    "ppiObj", "Power",         RtKnob,    0.5f,   0,    1,   "",   23, 850, 250,  70,  70},
    {"wiper",      "",       "Wiper",         RtToggle2, 1,      1,    2,   "",   24, 950, 250,  80,  24},
    {"gridcont",   "",       "Grid Cont.",    RtPot,     1,     -5,    5,   "",   25, 750, 360, 160,  24},
    {"id_field",   "",       "Selected Echo", RtField,   0,      0,    0,   "",   30, 570, 540, 110,  28},
    {"dist_field", "",       "DIST",          RtField,   0,      0,    0,   "",   31, 700, 540, 110,  28},
    {"azim_field", "",       "AZIM",          RtField,   0,      0,    0,   "",   32, 830, 540, 110,  28},
};
// Derived from the array, so a new row is counted by itself. Of the 30 rows, 27 have a kind that
// buildControls turns into a widget; it stops without a message at kMaxPanelControls (48), so rows
// beyond that would get none.
const int kScopePrototypeCount = (int)(sizeof kScopePrototype / sizeof kScopePrototype[0]);

// The chain stops at the first step that fails, and main then exits with 1. Binding goes by name,
// so it comes last, when both the object and the driver are known. main calls this after Rt_reset
// and before Rt_loadDrivers, which waits until the window's GL context is current.
bool Scope_createPanel() {
    Rt_setWindowHeight(kCrtHeight);
    return Rt_loadPrototype(kScopePrototype, kScopePrototypeCount) && Rt_registerDriver(&g_driver2) &&
           Rt_attachDriver("gdiObj", "driver2");
}

// ---- Transitions ----

static const RtTransition kMainTable[] = {
    {ScopeInit,      RtNilEvent,           nullptr,   nullptr,   ScopeStart,    ScopeWaitPower},
    {ScopeWaitPower, RtButtonEvent,        "power",   "^(on)$",  ScopePowerOn,  ScopePower1},
    {ScopeWaitPower, RtAnyEvent,           nullptr,   nullptr,   ScopeNone,     ScopeWaitPower},
    {ScopePower1,    RtPotentiometerEvent, "spd_pot", nullptr,   ScopeSpeedPot, ScopePower1},
    {ScopePower1,    RtPotentiometerEvent, "dcy_pot", nullptr,   ScopeDecayPot, ScopePower1},
    {ScopePower1,    RtButtonEvent,        "power",   "^(off)$", ScopePowerOff, ScopeWaitPower},
};

// A row added to kMainTable also needs a branch in Scope_transition for its state and action;
// without one the state changes but nothing else happens.
RtStateMachine g_scopeMain = {"MAIN", kMainTable, (int)(sizeof kMainTable / sizeof kMainTable[0]), 0,
                              Scope_transition, RtEventData{}};

struct ScopeLogic {
    void* ppiFrame;   // the frame of the offset, window and power controls
    void* gdiFrame;
};
// Both handles are null until start() fills them. powerOn() relies on that, and the table ensures
// it, since ScopeInit is left only through ScopeStart.
static ScopeLogic s_logic;

// The scope stays hidden until power on; gdiObj's input plugs -10..-35
// take elements 0..25 and its outputs 10..12 fill elements 30..32.
static void start() {
    s_logic.ppiFrame = Get_Frame("ppiObj", "", 0, 0);
    s_logic.gdiFrame = Get_Frame("gdiObj", "crt", 0, 0);
    // While gdiObj is hidden, drawScope in the panel's main clears the scope area to black instead
    // of drawing the object.
    Hide_Object("crt", "gdiObj");
    // Plug -10 - i takes element i, the number in the prototype's el column: spd_pot's element 0
    // goes to plug -10 and gridcont's 25 to -35. Elements 19 to 21 come from pointer(), which
    // writes the locator's x, y and press flag. A control given an element above 25 would not
    // reach the driver unless this loop grows.
    for (int i = 0; i <= 25; i++) Connect_Plug("gdiObj.gdi", -10 - i, "Session_Common", "Location", -1, i, 1);
    // Elements 30, 31 and 32 belong to id_field, dist_field and azim_field; syncWidgets reads them
    // on each tick and shows 99999 as "-".
    for (int i = 0; i < 3; i++) Connect_Plug("gdiObj.gdi", 10 + i, "Session_Common", "Location", -1, 30 + i, 1);
}

// Each power on puts the offset, window and power controls back to their starting values. Controls
// not driven here, such as scale or noise, are left as the user set them.
static void powerOn() {
    Drive_Pot(s_logic.ppiFrame, "potx", 0);
    Drive_Pot(s_logic.ppiFrame, "poty", 0);
    Drive_Pot(s_logic.ppiFrame, "potx", 0);
    Drive_Pot(s_logic.ppiFrame, "poty", 0);
    Drive_Pot(s_logic.ppiFrame, "potwp", 0);
    // 20 here and 0.5 for arpower repeat the prototype's values; change both places together, or
    // the panel starts with one setting and powers on with another.
    Drive_Pot(s_logic.ppiFrame, "potwz", 20);
    Drive_Knob(s_logic.ppiFrame, "arpower", 0.5f);
    // Shown after the resets, so the scope does not appear with offsets left over from before the
    // last power off.
    Appear_Object("crt", "gdiObj");
}

// Serves the speed and the decay pot alike and does not tell the driver which one moved.
static void driveGdi() {
    // The value comes from the runtime's global, not from the event data, which Scope_transition
    // leaves unused.
    float value = Retrieve_Float_Global("Poten_Val");
    // The pointer is to a local, so it is valid only during this call.
    Drive_Gdi("crt", "gdiObj.gdi", 4, &value);
}

// Tests the state a row starts from together with its action: pressing power to "on" in
// ScopeWaitPower arrives as state 1, action 3 and runs powerOn(). The next state stands in the
// table and is not set here.
int Scope_transition(RtStateMachine*, const RtEventData*, int state, int action) {
    // No row leads back to ScopeInit, so the plugs are connected once and stay connected through
    // later power cycles.
    if (state == ScopeInit && action == ScopeStart) start();
    else if (state == ScopeWaitPower && action == ScopePowerOn) powerOn();
    else if (state == ScopePower1 && (action == ScopeSpeedPot || action == ScopeDecayPot)) driveGdi();
    else if (state == ScopePower1 && action == ScopePowerOff) Hide_Object("crt", "gdiObj");
    // Pairs without a branch, such as ScopeWaitPower with ScopeNone, also end here, so an ignored
    // event returns the same 0 as a handled one.
    return 0;
}
