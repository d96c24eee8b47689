// pe_runtime.cpp -- the panel engine's runtime: settings, radar mode, hook
// slots, mouse dispatch, init, the per-frame update and the display.
//
// The panel's drawing object calls Runtime_init once at load, then
// Runtime_display and Runtime_update on every draw (it draws before it
// steps). Radar modes are 1 PPI, 2 A/R, anything else the B-scope. State:
// s_rt; the hook slots are filled in one place, Runtime_init.
//
// Sections: settings, mouse, init, frame.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdlib>

namespace pe {

// Holds the settings and hooks through which the engine is driven, and sends each mouse event,
// update and draw to the display mode in force. Runtime_init must come first: it sets up the
// radar, bank and modes, then installs the hooks. Runtime_update gives one beam angle to the bank
// and the current mode, steps the beam, and announces a finished turn to all modes.
// Runtime_display then draws what those steps left behind.
struct RuntimeState {
    int   radarMode;      // 1 PPI, 2 A/R, other B-scope
    int   heldButton;     // 0 none, 1 left, 2 middle, 3 right
    float contrast;       // stored 0..10 (argument + 5)
    float gridContrast;   // stored 0..10
    float noise;          // 0..50
    int   windowSize;     // half-extent of the view, GL units
    int   sizeState;      // -1 never set, 0 set before init, 1 initialised
    int   frameCount;
    VoidHook preDisplay, postDisplay;
    MouseButtonHook mouseDown, mouseUp;
    MouseMoveHook mouseMove;
};
// The values follow the field order of RuntimeState, so a new field needs its value at the same
// place. The contrasts are in stored form: 6 stands for a setting of 1.
static const RuntimeState kRuntimeStart = {1, 0, 6, 6, 10, kDefaultWindowSize, -1, 0,
                                           nullptr, nullptr, nullptr, nullptr, nullptr};
static RuntimeState s_rt = kRuntimeStart;

// Run in order at the end of Runtime_init; null-terminated.
static const VoidHook kInitHooks[] = {PanelHooks_register, nullptr};

void Runtime_reset() { s_rt = kRuntimeStart; }

// ---- Settings ----

void  Runtime_setPreDisplayHook(VoidHook h) { s_rt.preDisplay = h; }
void  Runtime_setPostDisplayHook(VoidHook h) { s_rt.postDisplay = h; }
void  Runtime_setMouseDownHook(MouseButtonHook h) { s_rt.mouseDown = h; }
void  Runtime_setMouseUpHook(MouseButtonHook h) { s_rt.mouseUp = h; }
void  Runtime_setMouseMoveHook(MouseMoveHook h) { s_rt.mouseMove = h; }
int   Runtime_getRadarMode() { return s_rt.radarMode; }
int   Runtime_getMouseButton() { return s_rt.heldButton; }
float Runtime_getContrast() { return s_rt.contrast; }
float Runtime_getGridContrast() { return s_rt.gridContrast; }
float Runtime_getNoise() { return s_rt.noise; }
int   Runtime_getWindowSize() { return s_rt.windowSize; }
int   Runtime_getFrameCount() { return s_rt.frameCount; }

// Modes other than 1 to 3 are stored too and fall to the B-scope branches, but activate nothing
// here.
void Runtime_setRadarMode(int mode) {
    s_rt.radarMode = mode;
    if (mode == 1) Radar_setPpiActive(1);
    else if (mode == 2) ARMode_setActive(1);
    else if (mode == 3) BMode_setActive(1);
}

void Runtime_setContrast(float v) {
    // A setting of 1 is stored as 6, and 9 is clamped to 5 and stored as 10. A non-finite value
    // leaves the old one.
    if (std::isfinite(v)) s_rt.contrast = Num_clamp(v, -5.0f, 5.0f) + 5;
}
void Runtime_setGridContrast(float v) {
    if (std::isfinite(v)) s_rt.gridContrast = Num_clamp(v, -5.0f, 5.0f) + 5;
}
void Runtime_setNoise(float v) {
    if (std::isfinite(v)) s_rt.noise = Num_clamp(v, 0.0f, 50.0f);
}

// Every screen factor divides by the size, so 0 or less is refused.
void Runtime_setWindowSize(int size) {
    if (size <= 0) return;
    s_rt.windowSize = size;
    // Before the first init the size is only stored; the recompute at the end of Runtime_init
    // applies it.
    if (s_rt.sizeState == 1) Runtime_recomputeAll();
    else s_rt.sizeState = 0;
}

// Blobs and inlays keep screen positions worked out for the old size, so they must be projected
// again whenever the size changes.
void Runtime_recomputeAll() {
    CGrid_rebuild();
    Radial_updateLength();
    Wiper_updateLength();
    PPIMode_rebuild();
    ARMode_setRange();
    BMode_rebuild();
}

// ---- Mouse ----

void Runtime_mouseDown(int x, int y, int b) {
    // Set before the dispatch, because Measure_button reads it and ignores any button but 2.
    s_rt.heldButton = b;
    const int mode = s_rt.radarMode;
    if (b == 1) {
        // Dragging the centre has first claim on the click; an echo is picked only when
        // Wiper_dragCentre returns 0.
        if (mode == 1) { if (!Wiper_dragCentre(x, y)) PPIMode_pick(x, y); }
        else if (mode == 2) ARMode_dragWindow(x, y);
        else BMode_pick(x, y);
    } else if (b == 2) {
        if (mode == 1) PPIMode_measureButton(x, y, 1);
        else if (mode == 2) ARMode_dragWindow(x, y);
        else BMode_measureButton(x, y, 1);
    }
    if (s_rt.mouseDown) s_rt.mouseDown(x, y, b);
}

void Runtime_mouseMove(int x, int y) {
    if (s_rt.heldButton == 0) return;
    const int mode = s_rt.radarMode;
    // Moves reach the ruler with any button held; Measure_button drops those not made with the
    // middle one.
    if (mode == 1) { if (!Wiper_dragCentre(x, y)) PPIMode_measureButton(x, y, -1); }
    else if (mode == 2) ARMode_dragWindow(x, y);
    else BMode_measureButton(x, y, -1);
    if (s_rt.mouseMove) s_rt.mouseMove(x, y);
}

void Runtime_mouseUp(int x, int y, int b) {
    if (b == 1) Wiper_endDrag();
    else if (b == 2) {
        if (s_rt.radarMode == 1) PPIMode_measureButton(x, y, 0);
        else if (s_rt.radarMode != 2) BMode_measureButton(x, y, 0);
    }
    if (s_rt.mouseUp) s_rt.mouseUp(x, y, b);
    // Cleared last, since the ruler's release step above still has to see button 2.
    s_rt.heldButton = 0;
}

// ---- Init ----


void Runtime_init() {
    // The environment is consulted only when no size was set beforehand. Text without a leading
    // number reads as 0 and, like a negative size, gives the default.
    if (s_rt.sizeState == -1) {
        const char* env = getenv("TERUX_WINSIZE");
        const int size = env ? atoi(env) : 0;
        Runtime_setWindowSize(size > 0 ? size : kDefaultWindowSize);
    }
    s_rt.heldButton = 0;
    Runtime_setContrast(1);
    Runtime_setGridContrast(1);
    Runtime_setNoise(10);
    // Hooks set before init are lost here, so callers install theirs afterwards.
    s_rt.preDisplay = s_rt.postDisplay = nullptr;
    s_rt.mouseDown = s_rt.mouseUp = nullptr;
    s_rt.mouseMove = nullptr;
    s_rt.frameCount = 0;
    Runtime_setRadarMode(1);
    // The radar and the bank come before PPIMode_init, which keeps the ruler set up by Radar_init
    // and calls into the bank.
    Radar_init();
    DBank_open();
    PPIMode_init();
    ARMode_init();
    BMode_init();
    PanelHooks_installPpiAndAr();
    for (const VoidHook* h = kInitHooks; *h; h++) (*h)();
    // Called directly because on a first init sizeState is not yet 1, so Runtime_setWindowSize has
    // not recomputed anything.
    Runtime_recomputeAll();
    s_rt.sizeState = 1;
}

// ---- Frame ----

void Runtime_update() {
    // Read once, before Wiper_step moves the beam, so the bank and the mode work with the same
    // angle.
    const float a = Wiper_getAngle();
    s_rt.frameCount++;
    DBank_update(a);
    const bool sweeping = Wiper_speed() != 0;
    if (s_rt.radarMode == 1) {
        // Fading comes before the scan, so blobs added in this frame are first drawn at full
        // intensity. It also runs with the beam stopped, when nothing refreshes them.
        PPIMode_decay();
        Radial_decay();
        CGrid_decay();
        PPIMode_updateMeasure();
        if (sweeping) {
            CGrid_sweep(a);
            Radial_sweep(a);
            PPIMode_update(a);
        }
    } else if (s_rt.radarMode == 2) {
        ARMode_decay();
        ARMode_update(a);
    } else {
        BMode_decay();
        BMode_updateMeasure();
        BMode_update(a);
    }
    Wiper_step();
    // Announced after the scan, so blobs of this frame carry the old turn's stamp and count as
    // older on the next pass. Hidden modes are told as well, which keeps their turns in step.
    if (Wiper_getTurnFlag() != 0) {
        DBank_newTurn();
        CGrid_turn();
        PPIMode_newTurn();
        ARMode_turn();
        BMode_newTurn();
    }
}

void Runtime_display() {
    const double size = s_rt.windowSize;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The size is a half-extent: 500 gives a view from -500 to 500 both ways, with 0, 0 in the
    // middle.
    gluOrtho2D(-size, size, -size, size);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glPolygonMode(GL_FRONT, GL_FILL);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Both display hooks run inside this push and pop, so a modelview change they make ends with
    // the frame.
    glPushMatrix();
    if (s_rt.preDisplay) s_rt.preDisplay();
    if (s_rt.radarMode == 1) {
        Radial_draw();
        CGrid_draw();
        Wiper_draw();
        PPIMode_draw();
        PPIMode_drawMeasure();
    } else if (s_rt.radarMode == 2) {
        ARMode_draw();
    } else {
        BMode_draw();
        BMode_drawMeasure();
    }
    if (s_rt.postDisplay) s_rt.postDisplay();
    glPopMatrix();
}

}  // namespace pe
