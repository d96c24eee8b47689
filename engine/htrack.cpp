// htrack.cpp -- history trails: adding points, fading, drawing, re-placing.
//
// Each display mode owns an HTrackList; this file holds no state of its own.
// Stamps are whole seconds of simTime in 16 bits and every age is taken
// modulo 2^16, so trails keep drawing after the stamps wrap (18 hours).
//
// Sections: Set-up, Adding, Fading and drawing, View changes, Shared helpers.

#include "htrack.h"

#include "draw.h"
#include "log.h"
#include "num.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

static constexpr float kLifeFloor = 0.01f;   // at or below: faded
static constexpr int kFadedStepsToFree = 50; // faded steps before the id is let go

// ---- Set-up

int HTrack_alloc(HTrackList* list, int capacity) {
    if (list->entries) return 1;
    list->count = 0;
    list->capacity = 0;
    if (capacity <= 0) return 1;
    list->entries = (HTrackEntry*)calloc((size_t)capacity, sizeof(HTrackEntry));
    if (!list->entries) return 0;
    list->capacity = capacity;
    return 1;
}

void HTrack_free(HTrackList* list) {
    for (int i = 0; list->entries && i < list->capacity; i++) free(list->entries[i].points);
    free(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
    list->count = 0;
}

void HTrack_show(HTrackList* list, int on) { list->show = on; }

void HTrack_setDecay(HTrackList* list, float f) {
    if (std::isfinite(f)) list->decay = f;
}

void HTrack_setDuration(HTrackList* list, float seconds) {
    if (std::isfinite(seconds)) list->duration = seconds;
}

void HTrack_setDrawHook(HTrackList* list, HTrackDrawHook fn) { list->drawHook = fn; }
void HTrack_setFeedHook(HTrackList* list, EchoHook fn) { list->feedHook = fn; }
void HTrack_setPlacement(HTrackList* list, PolarPlaceFn fn) { list->place = fn; }

void HTrack_clear(HTrackList* list) {
    for (int i = 0; i < list->count; i++) {
        list->entries[i].id = 0;
        list->entries[i].count = 0;
    }
    list->count = 0;
}

// ---- Ages

// simTime in whole seconds, cut toward zero, modulo 65536.
static uint16_t nowStamp() {
    const double t = g_runtime.simTime;
    if (!(t > 0.0) || !std::isfinite(t)) return 0;
    return (uint16_t)(uint32_t)std::fmod(std::trunc(t), 65536.0);
}

// A point is within the duration when simTime - stamp <= duration, the
// difference taken modulo 2^16. A stamp that looks newer than now (more
// than half a wrap old) counts as too old.
static bool isRecent(uint16_t stamp, float duration) {
    const double t = g_runtime.simTime;
    const double fraction = std::isfinite(t) && t > 0.0 ? t - std::trunc(t) : 0.0;
    const int age = Num_stampDiff16(nowStamp(), stamp);
    return age >= 0 && (double)age + fraction <= (double)duration;
}

// Index of the oldest point of the run of recent points that ends at the
// newest; -1 when even the newest is too old.
static int oldestRecent(const HTrackEntry* track, float duration) {
    int oldest = -1;
    for (int i = track->count - 1; i >= 0; i--) {
        if (!isRecent(track->points[i].stamp, duration)) break;
        oldest = i;
    }
    return oldest;
}

// ---- Adding

// Makes room for one more point: first drops the points no longer drawn,
// then grows by one step. False (trail unchanged) when memory runs out.
static bool makeRoom(HTrackEntry* track, float duration) {
    if (track->points && track->count < track->capacity) return true;
    if (track->count > 0) {
        const int keepFrom = oldestRecent(track, duration);
        const int first = keepFrom < 0 ? track->count : keepFrom;
        if (first > 0) {
            memmove(track->points, track->points + first,
                    (size_t)(track->count - first) * sizeof(HTrackPoint));
            track->count -= first;
        }
        if (track->count < track->capacity) return true;
    }
    if (track->capacity > INT32_MAX - kHTrackPointStep) return false;
    const int grown = track->capacity + kHTrackPointStep;
    HTrackPoint* points = (HTrackPoint*)realloc(track->points, (size_t)grown * sizeof(HTrackPoint));
    if (!points) return false;
    track->points = points;
    track->capacity = grown;
    return true;
}

// The starting position for a placement: the trail's newest point, or
// (0, 0) for a trail without points. Modes that do not place keep it.
static void placeFrom(const HTrackList* list, const HTrackEntry* track, float azimuth,
                      float rangeKm, float* x, float* y) {
    *x = 0;
    *y = 0;
    if (track->count > 0) {
        *x = track->points[track->count - 1].x;
        *y = track->points[track->count - 1].y;
    }
    if (list->place && HTrack_modePlaces()) list->place(azimuth, rangeKm, x, y);
}

static int appendPoint(HTrackList* list, HTrackEntry* track, float azimuth, float rangeKm) {
    float px, py;
    placeFrom(list, track, azimuth, rangeKm, &px, &py);
    if (!makeRoom(track, list->duration)) {
        Log_printf("HTrack_addHTrack ERROR. No memory for the points of track %d!\n", track->id);
        return 0;
    }
    HTrackPoint& p = track->points[track->count];
    p.azimuth = azimuth;
    p.range = rangeKm;
    p.x = Num_toShort(px);
    p.y = Num_toShort(py);
    p.stamp = nowStamp();
    track->count += 1;
    return 1;
}

// Takes a free or new entry for id; its old points array is reused.
static int startTrail(HTrackList* list, HTrackEntry* track, int id, float azimuth, float rangeKm,
                      float life) {
    track->count = 0;
    if (!appendPoint(list, track, azimuth, rangeKm)) return 0;
    track->id = id;
    track->life = life;
    track->fadedSteps = 0;
    return 1;
}

// A full list is refused with one log line; the frame carries on.
int HTrack_addHTrack(HTrackList* list, int id, float azimuth, float rangeKm, float life) {
    if (!list->show) return kHTrackRefused;
    if (id == 0 || !std::isfinite(azimuth) || !std::isfinite(rangeKm)) return kHTrackRefused;

    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        if (track->id != id) continue;
        track->life = life;
        track->fadedSteps = 0;
        return appendPoint(list, track, azimuth, rangeKm) ? kHTrackAppended : kHTrackRefused;
    }
    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        if (track->id != 0) continue;
        return startTrail(list, track, id, azimuth, rangeKm, life) ? kHTrackReused : kHTrackRefused;
    }
    if (list->count >= list->capacity) {
        Log_printf("HTrack_addHTrack ERROR. Maximum of %d reached!\n", list->capacity);
        return kHTrackRefused;
    }
    if (!startTrail(list, &list->entries[list->count], id, azimuth, rangeKm, life))
        return kHTrackRefused;
    list->count += 1;
    return kHTrackNew;
}

// ---- Fading and drawing

// Life falls by `decay` per step; a faded trail keeps its id for 50 more
// steps, so a feed in that time revives it with its history.
void HTrack_decay(HTrackList* list) {
    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        if (track->id == 0) continue;
        if (track->life > kLifeFloor) {
            track->life -= list->decay;
            continue;
        }
        track->fadedSteps += 1;
        if (track->fadedSteps > kFadedStepsToFree) {
            track->id = 0;
            track->count = 0;
        }
    }
}

// What a stored position adds to reach the screen: the PPI centre in the
// PPI modes, nothing in the others (the B-scope places absolutely).
static void drawOffset(float* dx, float* dy) {
    const int mode = g_runtime.radarMode;
    const bool ppi = mode == 1 || mode == 2;
    *dx = ppi ? g_radarView.centreX : 0.0f;
    *dy = ppi ? g_radarView.centreY : 0.0f;
}

void HTrack_drawTrail(HTrackEntry* track, float duration) {
    if (!track || !track->points) return;
    float dx, dy;
    drawOffset(&dx, &dy);
    glBegin(GL_LINE_STRIP);
    for (int i = track->count - 1; i >= 0; i--) {
        const HTrackPoint& p = track->points[i];
        if (!isRecent(p.stamp, duration)) break;
        glVertex2f((float)p.x + dx, (float)p.y + dy);
    }
    glEnd();
}

// Whether a trail is shown is decided by its first (oldest) point: a trail
// whose first point lies outside the display edge is not drawn at all, even
// when its newer points are inside. The drawing then takes only the points
// of the last `duration` seconds.
void HTrack_draw(HTrackList* list) {
    if (!list->show) return;
    float dx, dy;
    drawOffset(&dx, &dy);
    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        if (track->id == 0 || track->count <= 0 || !(track->life >= kLifeFloor)) continue;
        const HTrackPoint& p = track->points[0];
        if (HTrack_isHidden(Num_toInt(p.x + dx), Num_toInt(p.y + dy))) continue;
        if (list->drawHook) list->drawHook(track, list->duration);
        else HTrack_drawTrail(track, list->duration);
    }
}

// ---- View changes

void HTrack_project(HTrackList* list) {
    if (!list->place || !HTrack_modePlaces()) return;
    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        for (int k = 0; k < track->count; k++) {
            HTrackPoint& p = track->points[k];
            float x = p.x, y = p.y;
            list->place(p.azimuth, p.range, &x, &y);
            p.x = Num_toShort(x);
            p.y = Num_toShort(y);
        }
    }
}

void HTrack_moveOrigin(HTrackList* list, float bearing, float distance) {
    const float deltaKm = distance / 1000.0f;
    const bool places = list->place && HTrack_modePlaces();
    for (int i = 0; i < list->count; i++) {
        HTrackEntry* track = &list->entries[i];
        for (int k = 0; k < track->count; k++) {
            HTrackPoint& p = track->points[k];
            if (!HTrack_shiftPolar(bearing, deltaKm, &p.azimuth, &p.range)) continue;
            if (!places) continue;
            float x = p.x, y = p.y;
            list->place(p.azimuth, p.range, &x, &y);
            p.x = Num_toShort(x);
            p.y = Num_toShort(y);
        }
    }
}

// ---- Shared helpers

int HTrack_modePlaces() {
    const int mode = g_runtime.radarMode;
    return mode == 1 || mode == 2 || mode == 4;
}

int HTrack_isHidden(int x, int y) {
    if (g_runtime.radarMode == 2) {
        if (CRing_isOn() && CRing_isOutside(x, y, 0)) return 1;
        if (ARing_isOn() && ARing_isOutside(x, y, 0)) return 1;
        return 0;
    }
    return Draw_isOutOfView(x, y, 0);
}

// Law of cosines in the triangle old origin, new origin, point. Every step
// is rounded to float as the positions are stored. The square root and the
// acos get clamped arguments (rounding can push them just out of range),
// and a point that ends on the new origin keeps its azimuth.
int HTrack_shiftPolar(float bearing, float deltaKm, float* azimuth, float* rangeKm) {
    if (!std::isfinite(bearing) || !std::isfinite(deltaKm) || deltaKm == 0.0f) return 0;
    if (!std::isfinite(*azimuth) || !std::isfinite(*rangeKm)) return 0;
    const float twoPi = 6.2831855f;
    const float pi = 3.1415927f;
    if (deltaKm < 0.0f) {   // a move backwards is a move toward the opposite bearing
        deltaKm = -deltaKm;
        bearing += pi;
    }
    if (bearing > pi || bearing < -pi) bearing = (float)Num_wrapPi(bearing);
    float m = *azimuth - bearing;
    if (m > pi) m -= twoPi;
    else if (m < -pi) m += twoPi;
    if (m > pi || m < -pi) m = (float)Num_wrapPi(m);   // an azimuth from outside -2pi..2pi
    const float s = m < 0.0f ? -1.0f : 1.0f;
    const float oldRange = *rangeKm;
    float sq = oldRange * oldRange + deltaKm * deltaKm - 2.0f * deltaKm * oldRange * std::cos(std::fabs(m));
    if (sq < 0.0f) sq = 0.0f;
    const float newRange = std::sqrt(sq);
    *rangeKm = newRange;
    if (newRange == 0.0f) return 1;
    float c = (deltaKm * deltaKm + newRange * newRange - oldRange * oldRange) / (2.0f * deltaKm * newRange);
    if (!std::isfinite(c)) return 1;
    c = Num_clamp(c, -1.0f, 1.0f);
    *azimuth = bearing + s * (pi - std::acos(c));
    return 1;
}
