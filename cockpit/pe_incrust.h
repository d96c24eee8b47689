// pe_incrust.h -- the panel engine's text inlays and its ruler, one of each per
// display mode (pe_incrust.cpp).
#pragma once
#include "pe_dbank.h"

namespace pe {

constexpr int kInlays = 512;
struct PanelInlay {
    int32_t id;          // 0 = free
    float   azimuth, range, life;
    char    text[kNameChars];
    int16_t x, y;
    int32_t stamp;
};
typedef void (*InlayFeedHook)(float azimuth, const PanelEchoEntry& echo);
typedef void (*InlayDrawHook)(const PanelInlay& inlay, int x, int y);
struct PanelInlayList {
    int mode, count;
    float decay;
    PanelInlay items[kInlays];
    InlayFeedHook feed;
    InlayDrawHook draw;
    PolarToScreenFn project;
};
void Incrust_show(PanelInlayList* l, int mode);
void Incrust_setDecay(PanelInlayList* l, float d);
void Incrust_clear(PanelInlayList* l);
void Incrust_setFeedHook(PanelInlayList* l, InlayFeedHook h);
void Incrust_setDrawHook(PanelInlayList* l, InlayDrawHook h);
void Incrust_setProjection(PanelInlayList* l, PolarToScreenFn f);
int  Incrust_addIncrust(PanelInlayList* l, int id, float azimuth, float range, float life,
                        const char* text, int stamp);
void Incrust_project(PanelInlayList* l);
void Incrust_decay(PanelInlayList* l);
void Incrust_draw(const PanelInlayList* l);

typedef void (*ScreenFn)(int x, int y, int* outX, int* outY);
typedef int  (*PickFn)(int x, int y);
// GL units back to azimuth (rad) and range (km), for the cursor read-out.
typedef void (*ScreenToPolarFn)(int x, int y, float* azimuth, float* range);
struct PanelRuler {
    int active, state;            // state 0 cursor, 1 one echo, 2 two echoes
    int x1, y1, id1; PanelEchoEntry* echo1;
    int x2, y2, id2; PanelEchoEntry* echo2;
    int originX, originY;
    int frameCount;
    ScreenFn screen;
    PolarToScreenFn polar;
    PickFn pick;
    ScreenToPolarFn toPolar;
};
void  Measure_reset(PanelRuler* m);
void  Measure_setScreenFunction(PanelRuler* m, ScreenFn f);
void  Measure_setPolarToScreen(PanelRuler* m, PolarToScreenFn f);
void  Measure_setPickFunction(PanelRuler* m, PickFn f);
void  Measure_setScreenToPolar(PanelRuler* m, ScreenToPolarFn f);
void  Measure_setOrigin(PanelRuler* m, int x, int y);
int   Measure_button(PanelRuler* m, int x, int y, int phase);   // 1 press, -1 move, 0 release
void  Measure_update(PanelRuler* m);
void  Measure_draw(const PanelRuler* m);
// The read-out text of the ruler's current state, into out.
void  Measure_readout(const PanelRuler* m, char* out, int outSize);
float Measure_distance(const PanelEchoEntry* a, const PanelEchoEntry* b);   // km
float Measure_bearing(const PanelEchoEntry* a, const PanelEchoEntry* b);    // rad, from a to b
int   Measure_round(float v);

}  // namespace pe
