// measure.h -- the cursor read-out and the ruler of the swept scopes.
//
// The operator measures with the middle button: a drag from empty sea shows
// a line from the radar to the cursor with its distance and bearing; a
// release on an echo keeps a line to that echo; a drag from one echo to
// another keeps a line between the two. Kept lines follow their echoes and
// vanish when the echoes are gone. A second text line shows the cursor's
// position while the left button is dragged on the PPI.
//
// Two independent rulers: the PPI's (radar modes 1 and 2, owned here) and
// the B-scope's (mode 4, owned by bmode.cpp). Each is told which screen
// conversion and which echo pick to use. Ruler points are absolute screen
// units, as the mouse gives them: echo positions get the PPI centre added.
#pragma once
#include <cstdint>

struct EchoEntry;

// Window pixel (y down) to screen units.
typedef void (*MeasureScreenFn)(int mx, int my, float* x, float* y);
// 1 when an echo lies under the pixel; the pick also selects it in the
// bank. *id := the id of the echo it hit (left as it was on a miss).
typedef int (*MeasurePickFn)(int mx, int my, int* id);

constexpr int kMeasureTextSize = 60;   // bytes of the position text, zero included

// Ruler states.
constexpr int kMeasureCursor   = 0;   // line from the radar to the cursor
constexpr int kMeasureOneEcho  = 1;   // line from the radar to echo 1
constexpr int kMeasureTwoEchoes = 2;  // line from echo 1 (or the press point) to point 2

// Frames between two checks that the followed echoes still exist.
constexpr int kMeasureCheckFrames = 500;

struct Measure {
    int32_t         active;      // 1: the ruler is drawn
    int32_t         state;       // kMeasureCursor, kMeasureOneEcho, kMeasureTwoEchoes
    char            text[kMeasureTextSize];   // position text of the second line
    float           x1, y1;      // screen units: cursor, first echo or press point
    int32_t         id1;         // id of the first echo, 0 none
    EchoEntry*      echo1;       // its bank entry, null none
    float           x2, y2;      // screen units: second point
    int32_t         id2;         // id of the second echo, 0 none
    EchoEntry*      echo2;       // its bank entry, null none
    float           originX;     // screen units: the radar, start of the line in states 0 and 1
    float           originY;
    int32_t         frameCount;  // frames since the last check of the echoes
    MeasureScreenFn toScreen;    // window pixel to screen; null: the ruler ignores the mouse
    MeasurePickFn   pick;        // echo under a pixel; null: never an echo
};

// ---- One ruler
void Measure_init(Measure* m);        // reset, then clearText
void Measure_reset(Measure* m);       // hidden, state 0, no echoes, frame count 0
// Empties the position text, hides the ruler and puts point 1 at the PPI centre.
void Measure_clearText(Measure* m);
void Measure_setScreenFunction(Measure* m, MeasureScreenFn fn);
void Measure_setPickFunction(Measure* m, MeasurePickFn fn);
void Measure_setOrigin(Measure* m, int x, int y);
// The middle-button state machine: event 1 press, 0 release, any other a
// drag (window pixels). Does nothing and returns 0 unless the middle
// button is held (g_runtime.mouseButton 2). Returns `active`.
int  Measure_button(Measure* m, int mx, int my, int event);
// Per frame: follows the echoes, drops the ruler when they are gone. Frozen
// while any mouse button is held.
void Measure_update(Measure* m);
void Measure_draw(Measure* m);
// The position text of screen point (x, y): metres and latitude/longitude.
// Returns 0 and changes nothing while labels are off.
int  Measure_setCursorText(Measure* m, int x, int y);
// The read-out line the ruler shows in its state, into out (at most size
// bytes, always terminated); empty when there is none. Returns its length.
int  Measure_formatReadout(const Measure* m, char* out, int size);

// ---- Geometry (metres, radians); 0 when an entry is null
float Measure_distance(const EchoEntry* a, const EchoEntry* b);
float Measure_bearing(const EchoEntry* a, const EchoEntry* b);
// (azimuth rad, range km) placed by the current radar mode: the PPI's offset
// from its centre in modes 1 and 2, the B-scope projection in mode 4; other
// modes leave x, y unchanged.
void  Measure_project(float azimuth, float rangeKm, float* x, float* y);

// ---- The picks the two rulers use: PPIMode_pick and BMode_pick, with the
// id of the echo each hit taken from what it handed its pick hook.
int  Measure_pickPpi(int mx, int my, int* id);
int  Measure_pickB(int mx, int my, int* id);

// ---- The PPI ruler
Measure* Measure_ppiRuler();
// Radar_init: init, Radar_windowToScreen, Measure_pickPpi, origin at the PPI centre.
void Measure_initPpi();

// ---- Per-mode entry points (the runtime's mouse dispatch and frame sequences)
int  PPIMode_measureButton(int mx, int my, int event);
int  BMode_measureButton(int mx, int my, int event);
void PPIMode_updateMeasure();
void BMode_updateMeasure();
void PPIMode_drawMeasure();
void BMode_drawMeasure();
// flag 1: the PPI ruler's position text for screen point (x, y); otherwise
// the text is cleared and the PPI ruler hidden. Returns 1.
int  PPIMode_setCursorText(int x, int y, int flag);
