// pe_ppimode.h -- the panel engine's plan-position display: blobs in 360 one-degree
// cells, its inlays, ruler and pick (pe_ppimode.cpp).
#pragma once
#include "pe_dbank.h"
#include "pe_incrust.h"

namespace pe {

// Blobs enter through PPIMode_addEcho and PPIMode_addXEcho, which stamp them with the turn count,
// then fade in PPIMode_decay. PPIMode_update calls the hooks for bank entries the beam has just
// passed and frees blobs stamped in earlier turns, so PPIMode_newTurn must follow each turn.
// Screen positions are stored, so PPIMode_rebuild has to run after a change of scale.
constexpr int kPpiCells = 360;
constexpr int kPpiCellBlobs = 1024;
// x and y are offsets from the display centre, which PPIMode_draw adds, so moving the centre
// leaves them valid.
struct PanelPpiEcho {
    int16_t x, y, drawKind, size;   // size 0 = free
    int32_t stamp, kind;
    float   azimuth, range, intensity, r, g, b;
};
// Free blobs can lie below count, so loops must test size as well.
struct PpiCell { int32_t count; PanelPpiEcho blobs[kPpiCellBlobs]; };
typedef int  (*EchoHook)(float azimuth, const PanelEchoEntry& echo);
typedef int  (*XEchoHook)(float azimuth, const PanelXEchoEntry& xecho);
typedef void (*FrameHook)(float beam);
typedef void (*PickHook)(const PanelEchoEntry* echo);
typedef void (*PpiDrawFn)(const PanelPpiEcho& blob, int x, int y);

int   PPIMode_init();
int   PPIMode_cellOf(float azimuth);
int   PPIMode_addEcho(float az, float range, float size, int kind, float intensity,
                      float r, float g, float b, int drawKind);
int   PPIMode_addXEcho(float az, float range, float size, int kind, float intensity,
                       float r, float g, float b, int drawKind);
void  PPIMode_setDecay(float d);
void  Radar_setPpiActive(int on);
int   PPIMode_active();
void  PPIMode_showIncrust(int on);
void  PPIMode_addIncrust(int id, float az, float range, float life, const char* text);
void  PPIMode_setEchoHook(EchoHook h);
void  PPIMode_setXEchoHook(XEchoHook h);
void  PPIMode_setFrameHook(FrameHook h);
void  PPIMode_setPickHook(PickHook h);
void  PPIMode_setIncrustHook(InlayFeedHook h);
void  PPIMode_setIncrustDrawHook(InlayDrawHook h);
// Takes kinds 1 and 2 only; 0 is the built-in point, and other values are ignored.
void  PPIMode_setDrawTable(int drawKind, PpiDrawFn f);
void  PPIMode_update(float beam);
void  PPIMode_newTurn();
int   PPIMode_turnCount();
void  PPIMode_setTurnCount(int n);
void  PPIMode_decay();
void  PPIMode_project();
void  PPIMode_rebuild();
void  PPIMode_draw();
void  PPIMode_clearCells();
int   PPIMode_pick(int x, int y);
void  PPIMode_polarToScreen(float az, float range, int* x, int* y);
void  PPIMode_screenToPolar(int x, int y, float* az, float* range);
int   PPIMode_measureButton(int x, int y, int phase);
void  PPIMode_drawMeasure();
void  PPIMode_updateMeasure();
PpiCell* PPIMode_cell(int c);
PanelInlayList* PPIMode_inlays();
PanelRuler* PPIMode_ruler();

}  // namespace pe
