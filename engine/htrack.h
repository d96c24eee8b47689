// htrack.h -- history trails: the line each echo leaves behind.
//
// Every time the sweep offers an echo, the sample module's trail feed hook
// appends the echo's position to the trail of its id; the owning display
// mode draws each trail through its points of the last `duration` seconds.
// The PPI and the B-scope each own one HTrackList (plain data, sized once at
// their init from the module's maxHTracks) and drive it through HTrack_*.
//
// Positions: each list is given its mode's polar-to-screen placement. The
// PPI's places points relative to the PPI centre; in radar modes 1 and 2
// the centre is added when drawing. Radar modes other than 1, 2 and 4 do not
// place: positions stay as they were.
#pragma once
#include <cstdint>

#include "module.h"   // EchoHook, HTrackDrawHook

// A display mode's placement of (azimuth rad, range km) on the screen.
typedef void (*PolarPlaceFn)(float azimuth, float rangeKm, float* x, float* y);

struct HTrackPoint {
    float    azimuth;   // rad
    float    range;     // km
    int16_t  x, y;      // screen position (relative to the PPI centre in the PPI)
    uint16_t stamp;     // simTime in whole seconds, modulo 65536
};

struct HTrackEntry {
    int32_t      id;           // target id; 0 marks a free entry
    int32_t      fadedSteps;   // decay steps since life fell to 0.01
    int32_t      capacity;     // points allocated
    int32_t      count;        // points in use, oldest first
    float        life;         // brightness factor from the feed hook (unused by the default drawing)
    HTrackPoint* points;       // owned by the entry; kept when the entry is freed
};

struct HTrackList {
    int32_t        show;       // 0: no point is added and nothing is drawn
    float          decay;      // life lost per decay step
    float          duration;   // s, how far back a trail is drawn
    int32_t        count;      // entries 0..count-1 in use (free ones have id 0)
    int32_t        capacity;   // entries allocated (the module's maxHTracks)
    HTrackEntry*   entries;    // taken once by HTrack_alloc
    EchoHook       feedHook;   // the module's trail feed; null is skipped by the mode
    HTrackDrawHook drawHook;   // null: HTrack_drawTrail
    PolarPlaceFn   place;      // the owning mode's placement; null places nothing
};

// Results of HTrack_addHTrack.
constexpr int kHTrackRefused  = 0;   // hidden, full, bad input or no memory
constexpr int kHTrackNew      = 1;   // a new entry at the end of the list
constexpr int kHTrackReused   = 2;   // a free entry taken
constexpr int kHTrackAppended = 3;   // point added to the trail of that id

// Points are allocated in steps of this many.
constexpr int kHTrackPointStep = 30;

// ---- Set-up (the owning mode's init)
// Takes `capacity` zeroed entries the first time; later calls keep them.
// Returns 0 when the memory cannot be had (the list then refuses every trail).
int  HTrack_alloc(HTrackList* list, int capacity);
// Gives back every point array and the entries (for tests and tools; the
// engine keeps its lists for the whole run).
void HTrack_free(HTrackList* list);
void HTrack_show(HTrackList* list, int on);
void HTrack_setDecay(HTrackList* list, float f);          // non-finite ignored
void HTrack_setDuration(HTrackList* list, float seconds); // non-finite ignored
void HTrack_setDrawHook(HTrackList* list, HTrackDrawHook fn);
void HTrack_setFeedHook(HTrackList* list, EchoHook fn);
void HTrack_setPlacement(HTrackList* list, PolarPlaceFn fn);
// Frees every entry; their point arrays stay for reuse.
void HTrack_clear(HTrackList* list);

// ---- Per echo, per frame
// Appends (azimuth, range) stamped now to the trail of id (id not 0).
int  HTrack_addHTrack(HTrackList* list, int id, float azimuth, float rangeKm, float life);
void HTrack_decay(HTrackList* list);
void HTrack_draw(HTrackList* list);
// The default drawing: a line strip from the newest point back to the
// oldest within `duration`, in the current GL colour and line width.
void HTrack_drawTrail(HTrackEntry* track, float duration);

// ---- View changes
// Places every point again (Runtime_recomputeAll through the mode's rebuild).
void HTrack_project(HTrackList* list);
// The radar moved `distance` metres toward `bearing` (rad): every point is
// re-expressed from the new origin, so the trails stay over the ground.
void HTrack_moveOrigin(HTrackList* list, float bearing, float distance);

// ---- Shared with the inlays
// 1 in the radar modes that place positions (1, 2, 4).
int  HTrack_modePlaces();
// 1 when a stored position (drawn at x, y) lies outside the display edge of
// the current radar mode: the active bearing ring in mode 2, the view else.
int  HTrack_isHidden(int x, int y);
// Re-expresses (azimuth, range km) from an origin moved by deltaKm toward
// bearing. Returns 0 and leaves them when the move cannot be applied.
int  HTrack_shiftPolar(float bearing, float deltaKm, float* azimuth, float* rangeKm);
