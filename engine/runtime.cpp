// runtime.cpp -- the engine's spine: settings, the fixed order of init,
// update, display and shutdown, and the mouse dispatch by display mode.
//
// The front end calls Runtime_init once, then Runtime_display and
// Runtime_update once per drawn frame. Every setting lives in g_runtime;
// the frame clock's part of it is driven by timing.cpp.
//
// Sections: Settings, Lifecycle, Mode work, Mouse.

#include "runtime.h"

#include "arcinfdb.h"
#include "armode.h"
#include "bmode.h"
#include "coastdb.h"
#include "commands.h"
#include "dbank.h"
#include "dteddb.h"
#include "grids.h"
#include "log.h"
#include "measure.h"
#include "module.h"
#include "navchartdb.h"
#include "num.h"
#include "plat_fs.h"
#include "ppimode.h"
#include "radar.h"
#include "rangegatedb.h"
#include "rcontrol.h"
#include "rings.h"
#include "udp.h"
#include "util.h"
#include "video.h"
#include "wiper.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

RuntimeSettings g_runtime = [] {
    RuntimeSettings s{};
    s.realTime = 1;
    s.decayOn = 1;
    s.smoothLines = 1;
    s.radarMode = 2;
    s.echoDrawMode = 2;
    s.contrast = 1;
    s.gridContrast = 1;
    s.baseColor[0] = 0.29f;
    s.baseColor[1] = 0.59f;
    s.baseColor[2] = 0.35f;
    s.initState = -1;
    s.wantedPeriod = 1.0 / 30.0;
    s.effectivePeriod = 1.0 / 30.0;
    return s;
}();

struct RuntimeText {
    char title[128];      // window title
    char info[160];       // information line
    std::string dataRoot; // TERUX_DIR or "."
    std::string logPath;  // fout.txt in the data root
};

static RuntimeText s_text;

static const char* kWebAddress = "https://terux.example/";
static const int kDefaultWindowSize = 1000;

// ---- Settings

const char* Runtime_dataRoot() {
    const char* dir = getenv("TERUX_DIR");
    s_text.dataRoot = (dir && *dir) ? dir : ".";
    return s_text.dataRoot.c_str();
}

const char* Runtime_logPath() {
    std::string joined = std::string(Runtime_dataRoot()) + "\\fout.txt";
    s_text.logPath = Plat_resolvePath(joined.c_str());
    return s_text.logPath.c_str();
}

const char* Runtime_getTitle() {
    snprintf(s_text.title, sizeof s_text.title, "Terux %.1f.%d - %s", 4.3, 1, kWebAddress);
    return s_text.title;
}

void Runtime_setEchoDrawMode(int mode) { g_runtime.echoDrawMode = mode; }
void Runtime_setDecay(int on) { g_runtime.decayOn = on; }
void Runtime_showInfos(int on) { g_runtime.showInfos = on; }
void Runtime_smoothLines(int on) { g_runtime.smoothLines = on; }
void Runtime_clearNoise() { g_runtime.noise = 0; }

// Non-finite values are ignored by every setter below: the old value stays.
void Runtime_setBaseColor(float r, float g, float b) {
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return;
    g_runtime.baseColor[0] = r;
    g_runtime.baseColor[1] = g;
    g_runtime.baseColor[2] = b;
    DtedDb_recolor();
}

void Runtime_setContrast(float c) {
    if (std::isfinite(c)) g_runtime.contrast = Num_clamp(c, 0.0f, 2.0f);
}

void Runtime_setGridContrast(float c) {
    if (std::isfinite(c)) g_runtime.gridContrast = Num_clamp(c, 0.0f, 3.0f);
}

void Runtime_setNoise(float n) {
    if (std::isfinite(n)) g_runtime.noise = Num_clamp(n, 0.0f, 1000.0f);
}

void Runtime_setRotationSpeed(int rpm) {
    Wiper_setIncrement((float)((double)rpm * 6.0 * M_PI / 180.0));
}

// Only the off-centre bearing ring turns the bearing references; while it
// is off, nothing changes, not even the stored value.
void Runtime_setRotationOffset(float degrees) {
    if (!std::isfinite(degrees) || !ARing_isOn()) return;
    g_runtime.rotationOffset = Num_clamp(degrees, -180.0f, 180.0f);
    RangeGateDb_rebuild();
    CRing_build();
    ARing_build();
    Radial_build();
    CGrid_build();
}

void Runtime_setWindowSize(int w, int h) {
    g_radarView.viewWidth = w;
    g_radarView.viewHeight = h;
    g_radarView.radius = h;
    if (g_runtime.initState == 1) Runtime_recomputeAll();
    else g_runtime.initState = 0;
}

// Every km-to-screen length is multiplied by the zoom and the inverse
// transforms divide by it: only finite values above 0 are taken.
void Runtime_setZoom(float zoom) {
    if (std::isfinite(zoom) && zoom > 0.0f) {
        g_radarView.zoom = zoom;
        return;
    }
    Log_printf("Runtime_setZoom: zoom %g refused, keeping %g\n", (double)zoom, (double)g_radarView.zoom);
}

void Runtime_setPreDisplayHook(DisplayHook h) { g_runtime.preDisplayHook = h; }
void Runtime_setPostDisplayHook(DisplayHook h) { g_runtime.postDisplayHook = h; }
void Runtime_setMouseDownHook(MouseButtonHook h) { g_runtime.mouseDownHook = h; }
void Runtime_setMouseUpHook(MouseButtonHook h) { g_runtime.mouseUpHook = h; }
void Runtime_setMouseMoveHook(MouseMoveHook h) { g_runtime.mouseMoveHook = h; }

// A mode switch does not clear the active flag of the mode left.
void Runtime_setRadarMode(int mode) {
    g_runtime.radarMode = mode;
    if (mode == 1) {
        CoastDb_resetFade();
        DtedDb_lightAll();
        RawVideo_restoreLife();
        RangeGateDb_lightAll();
    }
    if (mode == 2) Radar_setPpiActive(1);
    else if (mode == 3) ARMode_setActive(1);
    else if (mode == 4) BMode_setActive(1);
    Runtime_recomputeAll();
}

void Runtime_recomputeAll() {
    CGrid_build();
    Radial_updateLength();
    Wiper_updateLength();
    PPIMode_rebuild();
    ARMode_setRange();
    BMode_rebuild();
    CoastDb_rebuild();
    ArcInfDb_rebuild();
    NavChartDb_project();
    DtedDb_projectTiles();
    RawVideo_rebuild();
    RangeGateDb_rebuild();
}

void Runtime_reset() {
    PPIMode_clear();
    ARMode_clear();
    BMode_clear();
    CoastDb_freeMem();
    ArcInfDb_freeMem();
    NavChartDb_freeMem();
    DtedDb_freeMem();
    RawVideo_free();
    DBank_clearAll();
    RangeGateDb_freeMem();
}

// ---- Lifecycle

// TERUX_WINSIZE that is not a positive number counts as unset.
int Runtime_windowSizeFromEnv() {
    const char* v = getenv("TERUX_WINSIZE");
    if (!v || !*v) return kDefaultWindowSize;
    char* end = nullptr;
    long n = strtol(v, &end, 10);
    if (end == v || n <= 0 || n > 16384) return kDefaultWindowSize;
    return (int)n;
}

// A second engine on a ring key would reset the first one's ring, share its
// bank and truncate its log: it ends here, before it touches any of them.
static void claimRingOrEnd() {
    if (RControl_claimEngine(0)) return;
    fprintf(stderr, "terux: another engine is already running on command ring key 0x%X; this one ends\n",
            (unsigned)RControl_keyFromEnv());
    exit(1);
}

void Runtime_init() {
    claimRingOrEnd();
    RangeGateDb_init();
    Module_loadEchoTexture();
    Runtime_setZoom(1);
    if (g_runtime.initState == -1) {
        const int size = Runtime_windowSizeFromEnv();
        Runtime_setWindowSize(size, size);
    }
    Runtime_initTiming();
    Runtime_setRadarMode(2);
    if (!Log_isOpen()) Log_open(Runtime_logPath());
    RControl_openDefault(RControlEngine);
    Udp_openListener(Udp_portFromEnv());
    RControl_setEngineRunning(1);
    // The ring and radial tables are sized by the module before the view's
    // defaults fill them.
    CGrid_init(Module_config()->maxCGridRings);
    Radial_init(Module_config()->maxRadials);
    Radar_init();
    DBank_init();
    RawVideo_init();
    PPIMode_init();
    ARMode_init();
    BMode_init();
    CoastDb_init();
    ArcInfDb_init();
    NavChartDb_init();
    DtedDb_init();
    Module_bindHooks();
    Runtime_setRotationSpeed(10);
    Runtime_smoothLines(1);
    Module_bindPreDisplay();
    Module_runInitHooks();
    Runtime_recomputeAll();
    g_runtime.initState = 1;
}

// ---- Mode work

static void updateMode(float angle) {
    switch (g_runtime.radarMode) {
    case 1:
        PPIMode_updateMeasure();
        // Twice: the second pass finds what the hooks left unconsumed.
        PPIMode_update(angle);
        PPIMode_update(angle);
        DtedDb_update(angle);
        RangeGateDb_update(angle);
        break;
    case 2:
        if (g_runtime.decayOn) {
            PPIMode_decay();
            Radial_decay();
            CGrid_decay();
            CoastDb_decay();
            DtedDb_decay();
            RawVideo_decay();
            RangeGateDb_decay();
        }
        PPIMode_updateMeasure();
        CGrid_sweep(angle);
        Radial_sweep(angle);
        PPIMode_update(angle);
        DtedDb_update(angle);
        RangeGateDb_update(angle);
        break;
    case 3:
        if (g_runtime.decayOn) ARMode_decay();
        ARMode_update(angle);
        break;
    case 4:
        BMode_updateMeasure();
        BMode_update(angle);
        DtedDb_update(angle);
        RangeGateDb_update(angle);
        if (g_runtime.decayOn) {
            BMode_decay();
            DtedDb_decay();
            RawVideo_decay();
            RangeGateDb_decay();
        }
        break;
    default:
        break;
    }
}

void Runtime_update() {
    const float angle = Wiper_getAngle();
    DBank_update(angle);
    RawVideo_import(angle);
    updateMode(angle);
    if (Wiper_step() != 0) {
        DBank_newTurn();
        PPIMode_newTurn();
        BMode_newTurn();
        CoastDb_resetColor();
        DtedDb_newTurn();
    }
    RControl_process();
    Udp_dispatch();
    Log_tick();
}

// A figure of the information line: saturated, and 0 when it is not a
// finite number (a turn measured over no time gives an infinite rpm).
static int infoFigure(double v, bool round) {
    if (!std::isfinite(v)) return 0;
    return round ? Num_roundToInt(v) : Num_toInt(v);
}

static void drawInfoLine() {
    const double want = g_runtime.wantedPeriod > 0 ? 1.0 / g_runtime.wantedPeriod : 0.0;
    const double get = g_runtime.effectivePeriod > 0 ? 1.0 / g_runtime.effectivePeriod : 0.0;
    snprintf(s_text.info, sizeof s_text.info, "%s : want(%d)hz | get(%d)hz | cycles(%d) | rpm(%d)",
             Util_formatTime(g_runtime.simTime), infoFigure(want, false), infoFigure(get, false),
             g_runtime.cycles, infoFigure(Wiper_rpm(), true));
    glLineWidth(1);
    Radar_drawText((float)-g_radarView.viewWidth, (float)-g_radarView.viewHeight, 0.2f, s_text.info);
}

const char* Runtime_infoLine() { return s_text.info; }

// The data layers, under the echoes, in the same order in every mode
// that shows them.
static void drawLayers() {
    RawVideo_draw();
    DtedDb_draw();
    ArcInfDb_draw();
    NavChartDb_draw();
    CoastDb_draw();
    RangeGateDb_draw();
}

static void displayMode() {
    switch (g_runtime.radarMode) {
    case 1:
        drawLayers();
        PPIMode_drawEchoes();
        PPIMode_drawOverlays();
        PPIMode_drawMeasure();
        break;
    case 2:
        drawLayers();
        PPIMode_drawEchoes();
        Wiper_draw();
        Radial_draw();
        CGrid_draw();
        CRing_draw();
        ARing_draw();
        PPIMode_drawOverlays();
        PPIMode_drawMeasure();
        break;
    case 3:
        ARMode_draw();
        break;
    case 4:
        drawLayers();
        BMode_draw();
        BMode_drawMeasure();
        break;
    default:
        break;
    }
}

void Runtime_display() { Runtime_displayWith(nullptr); }

void Runtime_displayWith(DisplayHook lastStep) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-g_radarView.viewWidth, g_radarView.viewWidth, -g_radarView.viewHeight, g_radarView.viewHeight);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glPolygonMode(GL_FRONT, GL_FILL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    if (g_runtime.showInfos) drawInfoLine();
    if (g_runtime.preDisplayHook) g_runtime.preDisplayHook();
    displayMode();
    if (g_runtime.postDisplayHook) g_runtime.postDisplayHook();
    if (lastStep) lastStep();
    glPopMatrix();
}

void Runtime_shutdown() {
    Log_close();
    CoastDb_freeMem();
    ArcInfDb_freeMem();
    NavChartDb_freeMem();
    DtedDb_freeMem();
    RawVideo_free();
    RangeGateDb_freeMem();
    Module_runShutdownHooks();
}

// ---- Mouse

// The left button picks, the middle one measures; in the A/R display
// both place the zoom window.
void Runtime_mouseDown(int x, int y, int button) {
    g_runtime.mouseButton = button;
    const int mode = g_runtime.radarMode;
    if (mode == 1 || mode == 2) {
        if (button == 1 && !Wiper_dragCentre(x, y)) PPIMode_pick(x, y);
        else if (button == 2) PPIMode_measureButton(x, y, 1);
    } else if (mode == 3) {
        if (button == 1 || button == 2) ARMode_dragWindow(x, y);
    } else if (mode == 4) {
        if (button == 1) BMode_pick(x, y);
        else if (button == 2) BMode_measureButton(x, y, 1);
    }
    if (g_runtime.mouseDownHook) g_runtime.mouseDownHook(x, y, button);
}

// On the PPI a drag that does not move the centre shows the cursor's
// position and drags the ruler.
void Runtime_mouseMove(int x, int y) {
    if (g_runtime.mouseButton == 0) return;
    const int mode = g_runtime.radarMode;
    if ((mode == 1 || mode == 2) && !Wiper_dragCentre(x, y)) {
        float sx = 0, sy = 0;
        Radar_windowToScreen(x, y, &sx, &sy);
        PPIMode_setCursorText(Num_toInt(sx), Num_toInt(sy), 1);
        PPIMode_measureButton(x, y, -1);
    } else if (mode == 3) {
        ARMode_dragWindow(x, y);
    } else if (mode == 4) {
        BMode_measureButton(x, y, -1);
    }
    if (g_runtime.mouseMoveHook) g_runtime.mouseMoveHook(x, y);
}

// A left release hides the PPI's position text, in every mode.
void Runtime_mouseUp(int x, int y, int button) {
    const int mode = g_runtime.radarMode;
    if (button == 1) {
        Wiper_endDrag(x, y);
        PPIMode_setCursorText(x, y, 0);
    } else if (button == 2) {
        if (mode == 1 || mode == 2) PPIMode_measureButton(x, y, 0);
        else if (mode == 4) BMode_measureButton(x, y, 0);
    }
    if (g_runtime.mouseUpHook) g_runtime.mouseUpHook(x, y, button);
    g_runtime.mouseButton = 0;
}
