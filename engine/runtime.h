// runtime.h -- the engine's spine: engine-wide settings, the fixed order of
// init, update, display and shutdown, the mouse dispatch, and the frame
// clock with its pacing.
//
// g_runtime is read by every module; only the Runtime_* functions write it.
#pragma once
#include <cstdint>

typedef void (*DisplayHook)();
typedef void (*MouseButtonHook)(int x, int y, int button);
typedef void (*MouseMoveHook)(int x, int y);

struct RuntimeSettings {
    // ---- Display settings
    int   realTime;          // 1 real-time pacing, 0 asynchronous
    int   showInfos;         // draw the information line
    int   decayOn;           // run the per-frame decay steps
    int   mouseButton;       // button held: 0 none, 1 left, 2 middle, 3 right
    int   smoothLines;       // line drawers smooth their lines while non-zero
    int   radarMode;         // 1 PPI, 2 PPI with sweep, 3 A/R, 4 B-scope
    int   echoDrawMode;      // 2 splash of dots, 3 textured quad, other: square
    float contrast;          // echo contrast, 0..2
    float gridContrast;      // rings, grids and radials, 0..3
    float rotationOffset;    // degrees, -180..180
    float noise;             // 0..1000, stored only
    float baseColor[3];      // echoes, rings and video
    int   initState;         // -1 no size yet, 0 size set before init, 1 init done

    // ---- Frame clock
    int64_t counterFrequency;  // ticks per second, 0 without a counter
    int64_t frameStart;        // counter at the top of the current pass
    int     cycles;            // passes since Runtime_initTiming
    double  measuredPeriod;    // s, last pass from beginFrame to measureFrame
    double  wantedPeriod;      // s, 1 / wanted frame rate
    double  effectivePeriod;   // s, what the last pass counts as
    double  sleepBudget;       // s, slack gathered since the last sleep
    double  simTime;           // s, simulated time

    // ---- Hooks (null is skipped)
    DisplayHook     preDisplayHook;
    DisplayHook     postDisplayHook;
    MouseButtonHook mouseDownHook;
    MouseMoveHook   mouseMoveHook;
    MouseButtonHook mouseUpHook;
};

extern RuntimeSettings g_runtime;

// ---- Lifecycle (front end)
void        Runtime_init();
void        Runtime_update();
void        Runtime_display();
// Runtime_display with one step of the program's own after the
// post-display hook, inside the frame's matrix (null: none).
void        Runtime_displayWith(DisplayHook lastStep);
void        Runtime_shutdown();
const char* Runtime_getTitle();
void        Runtime_mouseDown(int x, int y, int button);
void        Runtime_mouseMove(int x, int y);
void        Runtime_mouseUp(int x, int y, int button);

// ---- Setters (most are also commands)
void Runtime_setRadarMode(int mode);
void Runtime_setEchoDrawMode(int mode);
void Runtime_setBaseColor(float r, float g, float b);
void Runtime_setContrast(float c);
void Runtime_setGridContrast(float c);
void Runtime_setNoise(float n);
void Runtime_clearNoise();
void Runtime_setDecay(int on);
void Runtime_showInfos(int on);
void Runtime_smoothLines(int on);
void Runtime_setRotationSpeed(int rpm);
void Runtime_setRotationOffset(float degrees);
void Runtime_reset();
void Runtime_setWindowSize(int w, int h);
void Runtime_setZoom(float zoom);
void Runtime_setPreDisplayHook(DisplayHook h);
void Runtime_setPostDisplayHook(DisplayHook h);
void Runtime_setMouseDownHook(MouseButtonHook h);
void Runtime_setMouseUpHook(MouseButtonHook h);
void Runtime_setMouseMoveHook(MouseMoveHook h);
void Runtime_recomputeAll();

// ---- Frame clock and pacing
void Runtime_initTiming();
void Runtime_beginFrame();
void Runtime_measureFrame();
void Runtime_paceFrame();
void Runtime_setRealTime();
void Runtime_setAsynchronous();
void Runtime_setFrequency(float hz);

// The data root: TERUX_DIR, or the current directory when unset.
const char* Runtime_dataRoot();
// TERUX_WINSIZE as a window size; 1000 when unset or not a positive number.
int Runtime_windowSizeFromEnv();
// The engine log's path: "fout.txt" in the data root.
const char* Runtime_logPath();
// The information line as drawn when showInfos is on (for tests).
const char* Runtime_infoLine();
