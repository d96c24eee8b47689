// incrust.h -- text inlays: the label box of a named echo.
//
// When the sweep offers an echo with a name, the sample module's inlay feed
// hook creates or moves the inlay of that id; the owning display mode draws
// a square around the position with the name beside it, magenta for the
// selected echo. The PPI and the B-scope each own one IncrustList (plain
// data, sized once at their init from the module's maxIncrusts).
//
// Positions follow the trails' rules (htrack.h): the list's placement, the
// PPI centre added when drawing in radar modes 1 and 2, no placement in the
// modes that do not place.
#pragma once
#include <cstdint>

#include "htrack.h"   // PolarPlaceFn and the shared placement rules
#include "module.h"   // EchoHook, IncrustDrawHook

constexpr int kIncrustTextChars = 17;   // characters an inlay shows

struct IncrustEntry {
    int32_t id;                            // target id; 0 marks a free entry
    float   azimuth;                       // rad
    float   range;                         // km
    float   life;                          // brightness 0..1 (the feed passes the contrast)
    int16_t x, y;                          // screen position (relative to the PPI centre in the PPI)
    int16_t stamp;                         // owning mode's turn count when last fed, modulo 2^16
    char    text[kIncrustTextChars + 1];   // zero-terminated
};

struct IncrustList {
    int32_t         mode;       // 0 not drawn, 1 drawn, 2 drawn and fading
    float           decay;      // life lost per decay step (mode 2)
    int32_t         count;      // entries 0..count-1 in use (free ones have id 0)
    int32_t         capacity;   // entries allocated (the module's maxIncrusts)
    IncrustEntry*   entries;    // taken once by Incrust_alloc
    EchoHook        feedHook;   // the module's inlay feed; null is skipped by the mode
    IncrustDrawHook drawHook;   // null: Incrust_drawBox
    PolarPlaceFn    place;      // the owning mode's placement; null places nothing
};

// Results of Incrust_addIncrust.
constexpr int kIncrustRefused  = 0;   // full or bad input
constexpr int kIncrustAppended = 1;   // a new entry at the end of the list
constexpr int kIncrustReused   = 2;   // a free entry taken
constexpr int kIncrustUpdated  = 3;   // the inlay of that id moved

// ---- Set-up (the owning mode's init)
// Takes `capacity` zeroed entries the first time; later calls keep them.
// Returns 0 when the memory cannot be had (the list then refuses every inlay).
int  Incrust_alloc(IncrustList* list, int capacity);
void Incrust_free(IncrustList* list);   // for tests and tools
void Incrust_clear(IncrustList* list);
// 0 off, 1 on (every inlay back to life 1), 2 on and fading.
void Incrust_show(IncrustList* list, int mode);
void Incrust_setDecay(IncrustList* list, float f);   // non-finite ignored
void Incrust_setFeedHook(IncrustList* list, EchoHook fn);
void Incrust_setDrawHook(IncrustList* list, IncrustDrawHook fn);
void Incrust_setPlacement(IncrustList* list, PolarPlaceFn fn);

// ---- Per echo, per frame
// Moves the inlay of id (its text stays) or makes one with the first 17
// characters of text (null counts as empty). id 0 is refused.
int  Incrust_addIncrust(IncrustList* list, int id, float azimuth, float rangeKm, float life,
                        const char* text, int stamp);
// The list's placement, by radar mode: the PPI modes turn the azimuth by
// the rotation offset first; modes that do not place leave x, y as they are.
void Incrust_polarToScreen(const IncrustList* list, float azimuth, float rangeKm, float* x, float* y);
void Incrust_decay(IncrustList* list);
void Incrust_draw(IncrustList* list);
// The default drawing: a square about (x, y) in life grey (magenta when it
// is the selected echo) and the text beside its upper right corner.
void Incrust_drawBox(IncrustEntry* entry, float x, float y);
// An inlay's text where Radar_drawText would draw it (nothing while text
// labels are off), in the colour rgb; inside Incrust_draw it joins the
// list's text batch (Draw_bitmapText).
void Incrust_drawText(float x, float y, const float rgb[3], const char* text);

// ---- View changes
void Incrust_project(IncrustList* list);
void Incrust_moveOrigin(IncrustList* list, float bearing, float distance);
