// bmode.h -- the B-scope (radar mode 4): azimuth across the sweep's sector,
// range up from 0 at the bottom to the view's scale at the top.
//
// The B-scope keeps its own blobs (BEcho, blob.h) in 360 one-degree cells,
// its own inlay and trail lists, its own ruler and a vertical sweep line.
// Each frame in mode 4 the runtime lets the module's hooks turn the bank
// entries under the sweep into blobs, blobs of earlier turns are dropped
// just ahead of the sweep, every blob fades, and the scope is drawn.
// The projection below also places the layers and the ruler on the scope.
//
// Blob positions are absolute screen units (the B-scope has no centre).
#pragma once
#include <cstdint>

#include "blob.h"
#include "measure.h"
#include "module.h"

struct IncrustList;
struct HTrackList;

constexpr int kBCells = 360;

// One one-degree cell: blobs 0..count-1 are in use (free ones have intensity 0).
struct BCell {
    int32_t count;   // blobs in use, at most BMode_cellCapacity()
    BEcho*  blobs;   // taken once by BMode_init
};

// Results of BMode_addEcho / BMode_addXEcho.
constexpr int kBAddRefused  = 0;   // cell full (logged) or the echo was not usable
constexpr int kBAddStored   = 1;   // a free blob was taken or one appended
constexpr int kBAddUpdated  = 2;   // x-echo: the blob at the same spot was refreshed

// ---- Projection (screen units; X = 0.95 viewWidth, Y = 0.95 viewHeight;
// the sector a0..a1 is beam offset + sector start .. beam offset + sector end)
float BMode_azimuthToX(float azimuth);         // rad -> x; 0 for a zero-width sector
float BMode_rangeToY(float rangeKm);           // km -> y
float BMode_yToRange(float y);                 // y -> metres
float BMode_xToAzimuth(float x);               // x -> rad
void  BMode_project(float azimuth, float rangeKm, float* x, float* y);
void  BMode_windowToScreen(int mx, int my, float* x, float* y);
// The cell 0..359 of an azimuth in whole degrees; any finite azimuth is
// reduced into 0..2pi first. -1 for an azimuth that is not finite.
int   BMode_cellIndex(float azimuth);

// ---- Blobs and lists (called by the module's hooks)
int BMode_addEcho(float azimuth, float rangeKm, float size, int16_t kind, float intensity,
                  float r, float g, float b);
int BMode_addXEcho(float azimuth, float rangeKm, float size, int kind, float intensity,
                   float r, float g, float b);
int BMode_addIncrust(int id, float azimuth, float rangeKm, float life, const char* text);
int BMode_addHTrack(int id, float azimuth, float rangeKm, float life);

// ---- Settings (non-finite arguments are ignored)
void BMode_setDecay(float d);               // blobs d per frame; inlays and trails d / 3
void BMode_showIncrust(int mode);           // 0 off, 1 on, 2 on and fading
void BMode_showHTrack(int on);
void BMode_setHTrackDuration(int seconds);
void BMode_setActive(int on);               // 0 also resets the B-scope ruler

// ---- Hook slots (each setter stores its argument)
void BMode_setEchoHook(EchoHook h);
void BMode_setXEchoHook(XEchoHook h);
void BMode_setEchoDrawHook(BEchoDrawHook h);     // blobs of kind > 0; null: built-in
void BMode_setXEchoDrawHook(BEchoDrawHook h);    // blobs of kind <= 0; null: built-in
void BMode_setPickHook(PickHook h);
void BMode_setIncrustHook(EchoHook h);           // inlay feed, after the echo hook
void BMode_setIncrustDrawHook(IncrustDrawHook h);
void BMode_setHTrackHook(EchoHook h);            // trail feed, after the inlay feed
void BMode_setHTrackDrawHook(HTrackDrawHook h);
EchoHook      BMode_echoHook();
XEchoHook     BMode_xEchoHook();
BEchoDrawHook BMode_echoDrawHook();
BEchoDrawHook BMode_xEchoDrawHook();
PickHook      BMode_pickHook();

// ---- Frame functions (the runtime calls these)
void BMode_update(float sweepAngle);
void BMode_scanEchoes(float sweepAngle);
void BMode_scanXEchoes(float sweepAngle);
// Empties, in `span` cells from the one under az (stepping by the sign of
// span), every blob stamped in another turn.
void BMode_expire(float az, int span);
void BMode_decay();
void BMode_newTurn();
void BMode_draw();
void BMode_drawEchoes();
void BMode_drawSweep(float angle);

// ---- Others
void BMode_init();
void BMode_clear();
void BMode_rebuild();
void BMode_moveOrigin(float bearing, float distanceM);
void BMode_shiftBlobs(float bearing, float distanceM);
int  BMode_pick(int mx, int my);            // window pixels; 1 when an echo was hit

// ---- Read-outs
int          BMode_isActive();
int          BMode_turnCount();
float        BMode_getDecay();
int          BMode_cellCapacity();
BCell*       BMode_cell(int d);             // null outside 0..359 or before BMode_init
IncrustList* BMode_incrustList();
HTrackList*  BMode_htrackList();
Measure*     BMode_measure();
