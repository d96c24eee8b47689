// ppimode.h -- the plan-position indicator (radar modes 1 and 2): echo
// blobs in 360 one-degree cells around the PPI centre, the scan of the bank
// bins under the sweep through the module's hooks, the expiry ahead of the
// sweep and the decay, the three built-in echo drawings, the PPI's inlay
// and trail lists, the left-click pick, and the centre offset.
//
// Blob positions are screen units relative to the PPI centre; the centre is
// added when drawing. One kilometre is radius / scale * zoom screen units.
#pragma once
#include "blob.h"
#include "module.h"

struct IncrustList;
struct HTrackList;

constexpr int kPpiCells = 360;

// One one-degree cell: blobs 0..count-1 are in use (free ones have kind 0).
struct PpiCell {
    int32_t  count;   // blobs in use, at most the cell capacity
    PpiEcho* blobs;   // capacity: PPIMode_cellCapacity()
};

// Results of PPIMode_addEcho / PPIMode_addXEcho.
constexpr int kPpiAddFull     = 0;   // cell full (logged) or the echo was not usable
constexpr int kPpiAddAppended = 1;
constexpr int kPpiAddReused   = 2;   // a free blob of the cell was taken
constexpr int kPpiAddUpdated  = 3;   // x-echo: the blob at the same spot was refreshed

// ---- Set-up and state
int  PPIMode_init();          // cells and lists the first time; defaults every time
void PPIMode_clear();         // every blob freed, counts 0, both lists cleared
void PPIMode_clearCells();    // counts 0, blobs left as they are
void PPIMode_setActive(int on);
int  PPIMode_isActive();
void PPIMode_lockOriginDrag();

// ---- Commands and settings (non-finite arguments are ignored)
void  PPIMode_setDecay(float f);            // blobs f per step; inlays and trails f / 2
float PPIMode_getDecay();
void  PPIMode_setOffset(float fx, float fy);   // centre := (fx viewWidth, fy viewHeight)
void  PPIMode_setXOffset(float fx);
void  PPIMode_setYOffset(float fy);
void  PPIMode_showIncrust(int mode);        // 0 off, 1 on, 2 on and fading
void  PPIMode_showHTrack(int on);
void  PPIMode_setHTrackDuration(int seconds);

// ---- Hook slots (each setter stores its argument)
void PPIMode_setEchoHook(EchoHook h);
void PPIMode_setXEchoHook(XEchoHook h);
void PPIMode_setEchoDrawHook(PpiEchoDrawHook h);    // blobs of kind > 0; null: built-in
void PPIMode_setXEchoDrawHook(PpiEchoDrawHook h);   // blobs of kind < 0; null: built-in points
void PPIMode_setIncrustHook(EchoHook h);            // inlay feed, right after the echo hook
void PPIMode_setHTrackHook(EchoHook h);             // trail feed, after the inlay feed
void PPIMode_setPickHook(PickHook h);
void PPIMode_setIncrustDrawHook(IncrustDrawHook h); // null: Incrust_drawBox
void PPIMode_setHTrackDrawHook(HTrackDrawHook h);   // null: HTrack_drawTrail
EchoHook        PPIMode_echoHook();
XEchoHook       PPIMode_xEchoHook();
PpiEchoDrawHook PPIMode_echoDrawHook();
PpiEchoDrawHook PPIMode_xEchoDrawHook();
PickHook        PPIMode_pickHook();

// ---- Blobs and lists (called by the module's hooks)
// The screen offset of (azimuth, rangeKm) from the PPI centre: through the
// geodesy when coordType is 2, else the plane projection. Returns the
// screen distance rangeKm / scale * radius * zoom.
float PPIMode_polarToScreen(float azimuth, float rangeKm, float* x, float* y);
int   PPIMode_addEcho(float azimuth, float rangeKm, float size, int kind, float intensity,
                      float r, float g, float b);
int   PPIMode_addXEcho(float azimuth, float rangeKm, float size, int kind, float intensity,
                       float r, float g, float b);
int   PPIMode_addIncrust(int id, float azimuth, float rangeKm, float life, const char* text);
int   PPIMode_addHTrack(int id, float azimuth, float rangeKm, float life);
// The cell of an azimuth: whole degrees of azimuth (+2 pi when negative),
// clamped to 0..359.
int   PPIMode_cellIndex(float azimuth);

// ---- Per frame and per turn (the runtime calls these)
void PPIMode_update(float sweepAngle);   // expiry, then the echo and x-echo scans
// Frees the blobs of earlier turns in the cells the beam enters before the
// next frame (runs within PPIMode_update; here for tools and tests).
void PPIMode_expireCells(float sweepAngle);
void PPIMode_newTurn();
void PPIMode_decay();
void PPIMode_drawEchoes();
void PPIMode_drawOverlays();
void PPIMode_rebuild();      // PPIMode_project, then the inlays and trails placed again
void PPIMode_project();      // every blob placed again with the plane projection
void PPIMode_recompute();
void PPIMode_moveOrigin(float bearing, float distance);   // distance in metres
void PPIMode_shiftBlobs(float bearing, float distance);   // distance in metres
int  PPIMode_pick(int x, int y);                           // window pixels

// ---- Read-outs
int          PPIMode_turnCount();
int          PPIMode_cellCapacity();
PpiCell*     PPIMode_cell(int d);          // null outside 0..359 or before PPIMode_init
IncrustList* PPIMode_incrustList();
HTrackList*  PPIMode_htrackList();
