// pe_armode.h -- the panel engine's amplitude-against-range display: the main and
// window traces and the zoom box (pe_armode.cpp).
#pragma once
#include "pe_dbank.h"

namespace pe {

// Declares the amplitude-against-range display as a set of calls on one shared state. ARMode_init
// comes first, since it lays out the traces and takes the range that samples are scaled by.
constexpr int kArMainCells = 1024;
constexpr int kArWindowCells = 3072;
// The drawn height is amplitude plus extra, held to 0..1; decay lowers amplitude and brightness
// but leaves extra alone. The stamp is the frame count of the last hit.
struct ArSample { float range, amplitude, extra, brightness; int32_t stamp; };
// Point 0 is the corner of the axes, point 1 the far end of the range axis and point 2 the top of
// the amplitude axis.
struct ArTrace { float start, end, span; int x0, y0, x1, y1, x2, y2; };
// A hit: the bank entry (echo or x-echo) and its weight 0..1.
struct ArHit { const PanelEchoEntry* echo; const PanelXEchoEntry* xecho; float weight; };
typedef void (*ArHook)(float beam, const ArHit& hit);
// The return value is ignored; the hook works by changing the cell.
typedef int  (*ArCellHook)(ArSample* cell);

void  ARMode_init();
void  ARMode_setActive(int on);
int   ARMode_active();
void  ARMode_setPower(float v);
float ARMode_power();
void  ARMode_setDecay(float v);
float ARMode_decayFactor();
void  ARMode_setDecayScale(float v);
void  ARMode_setAperture(float rad);
float ARMode_aperture();
void  ARMode_setBeam(float rad);
void  ARMode_setWinPos(float f);
void  ARMode_setWinSize(float percent);
void  ARMode_setRange();
void  ARMode_addSample(float range, float amplitude, float brightness);
void  ARMode_addWindowSample(float range, float amplitude, float brightness);
void  ARMode_update(float beam);
void  ARMode_turn();
void  ARMode_decay();
void  ARMode_draw();
int   ARMode_dragWindow(int x, int y);
void  ARMode_setEchoHook(ArHook h);
void  ARMode_setEchoWindowHook(ArHook h);
void  ARMode_setXEchoHook(ArHook h);
void  ARMode_setXEchoWindowHook(ArHook h);
void  ARMode_setNoiseHook(ArCellHook h);
void  ARMode_setWindowNoiseHook(ArCellHook h);
const ArTrace& ARMode_mainTrace();
const ArTrace& ARMode_windowTrace();
ArSample* ARMode_mainCell(int i);
ArSample* ARMode_windowCell(int i);
int   ARMode_frameCount();
void  ARMode_zoomBox(int* x0, int* y0, int* x1, int* y1);

}  // namespace pe
