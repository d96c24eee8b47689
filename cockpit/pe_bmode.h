// pe_bmode.h -- the panel engine's B-scope: blobs in 181 two-degree cells, its grid
// projections, inlays, ruler and pick (pe_bmode.cpp).
#pragma once
#include "pe_ppimode.h"

namespace pe {

constexpr int kBCells = 181;
constexpr int kBCellBlobs = 512;
struct PanelBEcho {
    int16_t x, y, drawKind;
    int32_t kind;
    float   size, range, azimuth, intensity, r, g, b;   // intensity 0 = free
    int32_t stamp;
};
// Blobs are stored inline at 44 bytes each, so one cell takes 4 + 512 x 44 = 22532 bytes and 181
// cells about 4 MB, too much for a typical stack.
struct BCell { int32_t count; PanelBEcho blobs[kBCellBlobs]; };

void  BMode_init();
int   BMode_cellOf(float azimuth);
int   BMode_addEcho(float az, float range, float size, int kind, float intensity,
                    float r, float g, float b, int drawKind);
// The panel's x-echo hook makes up to count / 3 calls per entry, so a spread of 6 gives at most 2
// blobs.
int   BMode_addXEcho(float az, float range, float size, int kind, float intensity,
                     float r, float g, float b, int drawKind);
// The panel's draw hook uses life as the box's grey level unless id is the selected echo.
void  BMode_addIncrust(int id, float az, float range, float life, const char* text);
void  BMode_setDecay(float d);
void  BMode_setActive(int on);
int   BMode_active();
void  BMode_showIncrust(int on);
void  BMode_setEchoHook(EchoHook h);
void  BMode_setXEchoHook(XEchoHook h);
// The panel's hook takes null as "nothing picked" and clears the selection to -1.
void  BMode_setPickHook(PickHook h);
void  BMode_setIncrustHook(InlayFeedHook h);
void  BMode_setIncrustDrawHook(InlayDrawHook h);
void  BMode_update(float beam);
void  BMode_newTurn();
int   BMode_turnCount();
void  BMode_decay();
void  BMode_rebuild();
void  BMode_draw();
int   BMode_pick(int x, int y);
int   BMode_azimuthToX(float az);
int   BMode_rangeToY(float range);
// Has the PolarToScreenFn signature, so DBank_nearestEcho can take it as its projection.
void  BMode_project(float az, float range, int* x, int* y);
void  BMode_windowToScreen(int x, int y, int* outX, int* outY);
void  BMode_screenToPolar(int x, int y, float* az, float* range);
int   BMode_measureButton(int x, int y, int phase);
void  BMode_drawMeasure();
void  BMode_updateMeasure();
BCell* BMode_cell(int c);
PanelInlayList* BMode_inlays();

}  // namespace pe
