// armode.h -- the A/R display (radar mode 3): amplitude against range along
// the beam, as two traces one above the other: the full-range trace from 0
// to the view's scale, and below it a zoomed copy of a range window that
// the operator places on the full trace with the mouse or with commands.
//
// Each frame every bank entry within the aperture of the beam direction is
// offered to the module's A/R hooks with a weight; the module files samples
// into fixed range cells, which fade from frame to frame, so echoes show as
// vertical spikes. State lives in armode.cpp; the cell tables are taken
// once by ARMode_init from the module's arRangeCells and arWindowCells.
#pragma once
#include <cstdint>

#include "module.h"

struct EchoEntry;
struct XEchoEntry;

// One range cell.
struct ArSample {
    float   range;        // km, of the last sample filed in the cell
    float   amplitude;    // >= 0; 0 empty
    float   extra;        // always 0; added to the amplitude when drawn
    float   brightness;   // added to the contrast when drawn
    int32_t frame;        // A/R frame count of the last sample
};

// The geometry of one trace (km and screen units).
struct ArTrace {
    float startRange;     // km, the range interval shown and accepted
    float endRange;
    float span;           // km mapped onto the trace's width
    float left, base;     // where the baseline and the vertical axis meet
    float right, rightBase;   // the baseline's right end
    float axisX, top;     // the axis's top end; top - base is the full amplitude height
};

// What an A/R hook receives: one of the two entries (the other null) and
// its weight 0..1.
struct ArHit {
    EchoEntry*  echo;     // an echo, or null
    XEchoEntry* xEcho;    // an x-echo, or null
    float       weight;   // 0..1
};

// ---- Settings (non-finite arguments are ignored)
void  ARMode_setActive(int on);
void  ARMode_setBeam(float rad);
void  ARMode_setAperture(float rad);      // half-width of the accepted azimuth band
void  ARMode_setDecayScale(float s);      // divisor of the decay factor; <= 0 ignored
void  ARMode_setPower(float p);           // clamped to 0..1
void  ARMode_setDecay(float v);           // decay := (6000 - (95 v + 5)) / 59
void  ARMode_setWinPos(float f);          // -1 start, 0 middle, 1 end of the full trace
void  ARMode_setWinSize(float percent);   // window width in percent of the full span
void  ARMode_setRange();                  // full trace from the view's range and scale

// ---- Samples (called by the module's hooks)
void  ARMode_addSample(float rangeKm, float amplitude, float brightness);
void  ARMode_addWindowSample(float rangeKm, float amplitude, float brightness);

// ---- Hook slots
void  ARMode_setEchoHook(ArHook h);
void  ARMode_setEchoWindowHook(ArHook h);
void  ARMode_setXEchoHook(ArHook h);
void  ARMode_setXEchoWindowHook(ArHook h);

// ---- Frame functions
void  ARMode_init();
void  ARMode_update(float sweepAngle);
void  ARMode_fillTraces();
void  ARMode_decay();
void  ARMode_draw();
// The parts of the picture, each drawn by ARMode_draw: one trace's spikes
// (cells 0..count-1), its range ticks with their labels, its baseline and
// axis, and the striped zoom box over the full trace.
void  ARMode_drawTrace(const ArSample* cells, const ArTrace* trace, int count);
void  ARMode_drawScale(const ArTrace* trace);
void  ARMode_drawFrame(const ArTrace* trace);
void  ARMode_drawZoomBox();
void  ARMode_clear();
// Window pixels; in the zoom box's strip the middle button sizes the
// window and the left button places it. 1 when the pointer was in the strip.
int   ARMode_dragWindow(int mx, int my);

// ---- Geometry and weights
// The weight of an entry at azimuth (rad) and range (km) for the current
// beam, aperture, power and full range; < 0 when it is not offered.
float ARMode_weight(float azimuth, float rangeKm);
// The per-frame decay factor, at most 0.9999.
float ARMode_decayFactor();
float ARMode_rangeToX(const ArTrace* trace, float rangeKm);
void  ARMode_placeWindow();

// ---- Read-outs
int             ARMode_isActive();
int             ARMode_frame();
float           ARMode_beam();
float           ARMode_aperture();
float           ARMode_power();
float           ARMode_getDecay();
float           ARMode_decayScale();
float           ARMode_windowCentre();
float           ARMode_windowWidth();
const ArTrace*  ARMode_fullTrace();
const ArTrace*  ARMode_windowTrace();
int             ARMode_rangeCellCount();
int             ARMode_windowCellCount();
ArSample*       ARMode_rangeCell(int i);     // null outside 0..count-1
ArSample*       ARMode_windowCell(int i);
// The zoom box: (x0, y0) bottom left, (x1, y1) top right.
void            ARMode_zoomBox(int* x0, int* y0, int* x1, int* y1);
void            ARMode_textPosition(int* x, int* y);
