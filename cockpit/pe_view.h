// pe_view.h -- the panel engine's geometry: radar view, PPI range rings, B-scope
// grid, radial lines and the sweep with its centre drag (pe_view.cpp).
#pragma once
#include "pe_runtime.h"

namespace pe {

void  Radar_init();
void  Radar_setRanges(float range, float scale);
// A non-finite or non-positive value leaves the view as it was. Rings are rebuilt before the
// radial and sweep lengths, since both copy the outer radius that the ring build leaves.
void  Radar_setScale(float range, float scale);
float Radar_range();
float Radar_scale();
float Radar_getRangeRatio();
int   Radar_centreX();
int   Radar_centreY();
float Radar_kmToPixels(float km);
float Radar_outerRange();
float Radar_outerPixels();
// In km, and grows as the centre moves off: scale 100, range 300, R 800 and a centre 400 units
// away give 100 + 400 * 300 / 800 = 250.
float CGrid_outerLimit();
void  Radar_displayUnits(int on);
int   Radar_unitsShown();
void  Radar_colorize(int on);
int   Radar_isColorized();
void  Radar_drawStrokeText(int x, int y, float size, const char* text);
void  Radar_windowToScreen(int x, int y, int* outX, int* outY);
// f is a fraction of R, clamped to -1..1. During a drag the grid rebuilds wait for Wiper_endDrag.
void  PPIMode_setXOffset(float f);
void  PPIMode_setYOffset(float f);
void  PPIMode_setOffset(float fx, float fy);

// Builds fill rows 0 to 179, 2 degrees apart; drawing closes the circle from row 179 back to row
// 0.
constexpr int kRingRows = 181;
constexpr int kRingsPerRow = 25;
constexpr int kLabelBearings = 5;
struct RingEntry { int16_t x, y; int32_t visible; float brightness, radius; };
void  CGrid_configure(int rings, int mode);
void  CGrid_setMode(int mode);
int   CGrid_mode();
void  CGrid_setDecay(float d);
float CGrid_decayValue();
void  CGrid_setLabelBearings(int n);
void  CGrid_build();
void  CGrid_rebuild();
void  CGrid_sweep(float beam);
void  CGrid_turn();
void  CGrid_decay();
void  CGrid_draw();
int   CGrid_ringCount();
float CGrid_ringOuterPixels();
const RingEntry& CGrid_entry(int row, int ring);
float CGrid_labelBrightness(int i);
int   CGrid_rowOf(float angle);

void  Grid_init();
void  Grid_setMode(int mode);
int   Grid_mode();
void  Grid_setRangeSteps(int line, int label);
void  Grid_setAzimuthSteps(int line, int label);
void  Grid_draw();

// Room for the smallest step accepted, 5 degrees, which needs 72 entries.
constexpr int kRadials = 80;
struct RadialEntry {
    int16_t x, y; int32_t visible; float brightness, bearing;
    int16_t labelX, labelY; float degrees; char label[16];
};
void  Radial_configure(int stepDegrees, int mode);
void  Radial_setMode(int mode);
int   Radial_mode();
int   Radial_step();
void  Radial_setDecay(float d);
float Radial_decayValue();
void  Radial_updateLength();
void  Radial_build();
void  Radial_sweep(float beam);
void  Radial_decay();
void  Radial_draw();
const RadialEntry& Radial_entry(int i);

void  Wiper_configure(float start, float end, float speed, int mode);
void  Wiper_setAperture(float start, float end);
void  Wiper_setBeamOffset(float rad);
float Wiper_beamOffset();
// Takes 0 or 2..50; other values keep the current speed. Stopping saves the ring mode, radial mode
// and noise, which the next nonzero speed restores.
void  Wiper_setSpeed(float v);
float Wiper_speed();
void  Wiper_setMode(int mode);
int   Wiper_mode();
void  Wiper_setrSign(int s);
int   Wiper_rSign();
void  Wiper_display(int on);
int   Wiper_shown();
void  Wiper_restart();
void  Wiper_updateLength();
float Wiper_length();
float Wiper_getAngle();
float Wiper_position();
float Wiper_sectorStart();
float Wiper_sectorEnd();
int   Wiper_getTurnFlag();
int   Wiper_turnCount();
int   Wiper_isFast();
// Speed 20 advances 0.02 rad. Returns 1 on passing the sector end, 2 on passing its start, else 0;
// mode 1 jumps to the opposite edge, mode 2 reverses.
int   Wiper_step();
void  Wiper_draw();
int   Wiper_dragCentre(int x, int y);
void  Wiper_endDrag();
int   Wiper_dragging();

}  // namespace pe
