// driver2.cpp -- the GDI driver of the drawing object gdiObj (see driver2.h)
// and its plug map: one table from input plug to engine setting, small
// handlers, and the change test that guards them.
//
// The viewport and the locator state are the driver's globals (s_drv);
// everything per object is in its Driver2Block.
//
// Sections: plug map, driver functions, table.

#include "driver2.h"
#include "pe.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>

using namespace pe;

// Values that move by this much or less are taken as unchanged.
constexpr float kPlugThreshold = 0.01f;
// The first inputs after start carry the controls' design values: the
// offsets are recorded then but do not move the PPI centre.
constexpr int kOffsetSettleInputs = 20;

struct Driver2State {
    int viewport[4];        // left, bottom, width, height
    int viewportComputed;   // 0 until the first draw
    int plugInputs;         // plug-input calls since start
    float locatorX, locatorY;
    int pressPending;       // a locator press waits for its first y to become a mouse-down
};
static Driver2State s_drv;

bool Driver2_viewport(int out[4]) {
    for (int i = 0; i < 4; i++) out[i] = s_drv.viewport[i];
    return s_drv.viewportComputed != 0;
}
int  Driver2_plugInputs() { return s_drv.plugInputs; }
void Driver2_reset() { s_drv = Driver2State{}; }

// ---- Plug map ----

static int toggle(float v) { return v == 1.0f ? 1 : v == 2.0f ? 2 : v == 3.0f ? 3 : 0; }
static float degToRad(float d) { return (float)(d * 0.017453292519943295); }

static void plugSpeed(float v) { Wiper_setSpeed(v); }
static void plugWiperMode(float v) { if (toggle(v) == 1 || toggle(v) == 2) Wiper_setMode(toggle(v)); }
// The knob gives the aperture as degrees off a full circle: 0 is +-180.
static void plugAperture(float v) {
    if (!(v < 180)) return;
    const float b = degToRad(180 - v);
    Wiper_setAperture(-b, b);
    ARMode_setAperture(b);
    BMode_rebuild();
}
static void plugBeamOffset(float v) { Wiper_setBeamOffset(degToRad(v)); }
static void plugDecay(float v) {
    PPIMode_setDecay(v / 1000);
    CGrid_setDecay(v / 1500);
    Radial_setDecay(v / 1500);
    ARMode_setDecay(2 * v);
    BMode_setDecay(v / 2000);
}
static int swept(float v) { const int t = toggle(v); return t == 1 ? 2 : t == 2 ? 1 : t == 3 ? 0 : -1; }
static void plugGrid(float v) {
    const int m = swept(v);
    if (m < 0) return;
    CGrid_setMode(m);
    Grid_setMode(m);
}
static void plugRadial(float v) { if (swept(v) >= 0) Radial_setMode(swept(v)); }
static void plugScale(float v) { if (v > 0) Radar_setScale(200, v); }
static void plugContrast(float v) { Runtime_setContrast(v); }
static void plugRWise(float v) { if (toggle(v) == 1) Wiper_setrSign(1); else if (toggle(v) == 2) Wiper_setrSign(-1); }
static void plugNoise(float v) { Runtime_setNoise(v); }
static float offset(float v) { return 0.9f * (v < -1 ? -1 : v > 1 ? 1 : v); }
static void plugYOffset(float v) { if (s_drv.plugInputs > kOffsetSettleInputs) PPIMode_setYOffset(offset(v)); }
static void plugXOffset(float v) { if (s_drv.plugInputs > kOffsetSettleInputs) PPIMode_setXOffset(offset(v)); }
static void plugLabels(float v) { if (toggle(v) == 1) Radar_displayUnits(1); else if (toggle(v) == 2) Radar_displayUnits(0); }
static void plugTerrain(float v) { if (toggle(v)) DBank_showXEchos(toggle(v) - 1); }
static void plugIncrust(float v) {
    const int t = toggle(v);
    if (t != 1 && t != 2) return;
    BMode_showIncrust(t == 1);
    PPIMode_showIncrust(t == 1);
}
static void plugArMode(float v) { if (toggle(v)) Runtime_setRadarMode(toggle(v)); }
static void plugArWinPos(float v) { ARMode_setWinPos(v); }
static void plugArWinSize(float v) { if (v > 0) ARMode_setWinSize(v); }
static void plugLocatorX(float v) { s_drv.locatorX = v; }
// The press becomes a mouse-down at the first y that follows it.
static void plugLocatorY(float v) {
    s_drv.locatorY = v;
    const int x = (int)s_drv.locatorX, y = (int)s_drv.locatorY;
    if (!s_drv.pressPending) { Runtime_mouseMove(x, y); return; }
    Runtime_mouseDown(x, y, 1);
    s_drv.pressPending = 0;
}
// The press is kept apart from the plug's last-seen value, so the release
// still differs from it and ends a drag.
static void plugLocatorButton(float v) {
    if ((int)v == 1) { s_drv.pressPending = 1; return; }
    if ((int)v == 0) {
        s_drv.pressPending = 0;
        Runtime_mouseUp((int)s_drv.locatorX, (int)s_drv.locatorY, 1);
    }
}
static void plugColorize(float v) { Radar_colorize((int)v == 1); }
static void plugPower(float v) { ARMode_setPower(v); }
static void plugWiper(float v) { Wiper_display((int)v == 1); }
static void plugGridContrast(float v) { Runtime_setGridContrast(v); }

// Location element i arrives on plug -10 - i.
static void (*const kPlugMap[kDriver2Plugs])(float) = {
    plugSpeed,        // 0  Speed
    plugWiperMode,    // 1  Wiper Mode
    plugAperture,     // 2  Aperture
    plugBeamOffset,   // 3  Beam Offset
    plugDecay,        // 4  Decay
    plugGrid,         // 5  Grid
    plugRadial,       // 6  Radial
    plugScale,        // 7  Scale
    plugContrast,     // 8  Contrast
    plugRWise,        // 9  RWise
    plugNoise,        // 10 Noise
    plugYOffset,      // 11 Y Offset
    plugLabels,       // 12 Labels
    plugTerrain,      // 13 Terrain
    plugIncrust,      // 14 Incrust
    plugArMode,       // 15 AR Mode
    plugXOffset,      // 16 X Offset
    plugArWinPos,     // 17 AR Win Pos
    plugArWinSize,    // 18 AR Win Size
    plugLocatorX,     // 19 locator x
    plugLocatorY,     // 20 locator y
    plugLocatorButton,// 21 locator button
    plugColorize,     // 22 Colorize
    plugPower,        // 23 Power
    plugWiper,        // 24 Wiper
    plugGridContrast, // 25 Grid Cont.
};

// ---- Driver functions ----

static Driver2Block* block(RtObject* o) { return (Driver2Block*)o->userData; }

static int loadFct(RtObject* o, GdiCall* call) {
    printf("driver2::load_fct\n");
    *call->status = 0;
    s_drv.viewportComputed = 0;
    o->userData = Rt_alloc(sizeof(Driver2Block), "driver2.c", __LINE__);
    Runtime_setWindowSize(kDefaultWindowSize);
    Runtime_init();
    return 0;
}

static int removeFct(RtObject* o, GdiCall* call) {
    *call->status = 0;
    printf("driver2::remove_fct\n");
    Rt_free(o->userData);
    o->userData = nullptr;
    return 0;
}

// The viewport is the object's box grown by a twentieth of its size on
// every side, fixed at the first draw.
static void computeViewport(const RtObject* o) {
    int left, right, bottom, top;
    Rt_objectToWindow(o, &left, &right, &bottom, &top);
    const int dx = (right - left) / 20, dy = (top - bottom) / 20;
    printf("%d %d (%d) - %d %d (%d)\n", right, left, dx, top, bottom, dy);
    s_drv.viewport[0] = left - dx;
    s_drv.viewport[1] = bottom - dy;
    s_drv.viewport[2] = right - left + 2 * dx;
    s_drv.viewport[3] = top - bottom + 2 * dy;
    s_drv.viewportComputed = 1;
}

// The engine draws before it steps, and steps only when drawn.
static int draw(RtObject* o, GdiCall*) {
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    if (!s_drv.viewportComputed) computeViewport(o);
    glViewport(s_drv.viewport[0], s_drv.viewport[1], s_drv.viewport[2], s_drv.viewport[3]);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    Runtime_display();
    Runtime_update();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return 0;
}

static int update(RtObject* o, GdiCall* call) {
    *call->status = 0;
    Driver2Block* b = block(o);
    if (!b) return 0;
    b->updateCounter += 1;
    Rt_updateObject(o, 127);
    int id = (int)kNoSelection;
    float range = kNoSelection, azimuth = kNoSelection;
    PanelHooks_selectedEchoInfo(&id, &range, &azimuth);
    b->selectedId = (float)id;
    b->selectedRange = range;
    b->selectedAzimuth = azimuth;
    Rt_updateObject(o, 127);
    return 0;
}

static int plugIn(RtObject* o, GdiCall* call) {
    *call->status = 0;
    s_drv.plugInputs++;
    const int plug = call->plug;
    Driver2Block* b = block(o);
    if (!b || plug > kDriver2FirstPlug || plug <= kDriver2FirstPlug - kDriver2Plugs) return 0;
    const int element = kDriver2FirstPlug - plug;
    const float v = Rt_readPlug(o);
    if (!std::isfinite(v) || std::fabs(v - b->lastSeen[element]) <= kPlugThreshold) return 0;
    b->lastSeen[element] = v;
    Rt_updateObject(o, 127);
    kPlugMap[element](v);
    return 0;
}

static int plugOut(RtObject* o, GdiCall* call) {
    *call->status = 0;
    const Driver2Block* b = block(o);
    if (!b) return 0;
    switch (call->plug) {
    case 127: Rt_writePlug(o, 127, b->updateCounter); break;
    case 10:  Rt_writePlug(o, 10, b->selectedId); break;
    case 11:  Rt_writePlug(o, 11, b->selectedRange); break;
    case 12:  Rt_writePlug(o, 12, b->selectedAzimuth); break;
    default:  break;
    }
    return 0;
}

static int idle(RtObject*, GdiCall* call) {
    *call->status = 0;
    return 0;
}

static int error(RtObject*, GdiCall*) {
    printf("Error driver called.\n");
    return 0;
}

// ---- Table ----

static const GdiFunctionEntry kDriver2Table[] = {
    {GdiLoad, loadFct}, {GdiDraw, draw},     {GdiUpdate, update}, {GdiPlugIn, plugIn},
    {GdiPlugOut, plugOut}, {GdiRemove, removeFct}, {GdiIdle, idle}, {GdiError, error},
    {0, nullptr},
};

const GdiDriver g_driver2 = {"driver2", kDriver2Table};
