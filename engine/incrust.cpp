// incrust.cpp -- text inlays: adding, fading, drawing, re-placing.
//
// Each display mode owns an IncrustList; this file holds no state of its
// own. Placement, the display edge and the origin shift are the trails'
// (htrack.cpp), so an inlay and the trail of its echo always agree.
//
// Sections: Set-up, Adding, Fading and drawing, View changes.

#include "incrust.h"

#include "dbank.h"
#include "draw.h"
#include "log.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

static constexpr float kLifeFloor = 0.01f;   // below: not drawn; at or below in mode 2: freed

// ---- Set-up

int Incrust_alloc(IncrustList* list, int capacity) {
    if (list->entries) return 1;
    list->count = 0;
    list->capacity = 0;
    if (capacity <= 0) return 1;
    list->entries = (IncrustEntry*)calloc((size_t)capacity, sizeof(IncrustEntry));
    if (!list->entries) return 0;
    list->capacity = capacity;
    return 1;
}

void Incrust_free(IncrustList* list) {
    free(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
    list->count = 0;
}

void Incrust_clear(IncrustList* list) { list->count = 0; }

void Incrust_show(IncrustList* list, int mode) {
    list->mode = mode;
    if (mode != 1) return;
    for (int i = 0; i < list->count; i++) list->entries[i].life = 1.0f;
}

void Incrust_setDecay(IncrustList* list, float f) {
    if (std::isfinite(f)) list->decay = f;
}

void Incrust_setFeedHook(IncrustList* list, EchoHook fn) { list->feedHook = fn; }
void Incrust_setDrawHook(IncrustList* list, IncrustDrawHook fn) { list->drawHook = fn; }
void Incrust_setPlacement(IncrustList* list, PolarPlaceFn fn) { list->place = fn; }

// ---- Adding

void Incrust_polarToScreen(const IncrustList* list, float azimuth, float rangeKm, float* x, float* y) {
    if (!list->place || !HTrack_modePlaces()) return;
    const int mode = g_runtime.radarMode;
    if (mode == 1 || mode == 2) azimuth += (float)(g_runtime.rotationOffset * M_PI / 180.0);
    list->place(azimuth, rangeKm, x, y);
}

static void fill(const IncrustList* list, IncrustEntry* e, float azimuth, float rangeKm, float life,
                 int stamp) {
    float x = e->x, y = e->y;
    Incrust_polarToScreen(list, azimuth, rangeKm, &x, &y);
    e->azimuth = azimuth;
    e->range = rangeKm;
    e->life = life;
    e->x = Num_toShort(x);
    e->y = Num_toShort(y);
    e->stamp = (int16_t)(uint16_t)(unsigned)stamp;
}

// A new inlay starts from (0, 0) for the modes that do not place.
static void start(const IncrustList* list, IncrustEntry* e, int id, float azimuth, float rangeKm,
                  float life, const char* text, int stamp) {
    e->x = 0;
    e->y = 0;
    fill(list, e, azimuth, rangeKm, life, stamp);
    e->id = id;
    memset(e->text, 0, sizeof e->text);
    if (text) strncpy(e->text, text, kIncrustTextChars);
}

// A full list is refused with one log line; the frame carries on.
int Incrust_addIncrust(IncrustList* list, int id, float azimuth, float rangeKm, float life,
                       const char* text, int stamp) {
    if (id == 0 || !std::isfinite(azimuth) || !std::isfinite(rangeKm)) return kIncrustRefused;
    for (int i = 0; i < list->count; i++) {
        if (list->entries[i].id != id) continue;
        fill(list, &list->entries[i], azimuth, rangeKm, life, stamp);
        return kIncrustUpdated;
    }
    for (int i = 0; i < list->count; i++) {
        if (list->entries[i].id != 0) continue;
        start(list, &list->entries[i], id, azimuth, rangeKm, life, text, stamp);
        return kIncrustReused;
    }
    if (list->count >= list->capacity) {
        Log_printf("Incrust_addIncrust ERROR. Maximum of %d reached!\n", list->capacity);
        return kIncrustRefused;
    }
    start(list, &list->entries[list->count], id, azimuth, rangeKm, life, text, stamp);
    list->count += 1;
    return kIncrustAppended;
}

// ---- Fading and drawing

// Only a fading list (mode 2) loses life; an inlay at the floor is freed.
void Incrust_decay(IncrustList* list) {
    if (list->mode != 2) return;
    for (int i = 0; i < list->count; i++) {
        IncrustEntry* e = &list->entries[i];
        if (e->life > kLifeFloor) e->life -= list->decay;
        else e->id = 0;
    }
}

static void drawEntries(IncrustList* list) {
    const int radarMode = g_runtime.radarMode;
    const bool ppi = radarMode == 1 || radarMode == 2;
    const float dx = ppi ? g_radarView.centreX : 0.0f;
    const float dy = ppi ? g_radarView.centreY : 0.0f;
    for (int i = 0; i < list->count; i++) {
        IncrustEntry* e = &list->entries[i];
        if (e->id == 0 || !(e->life >= kLifeFloor)) continue;
        const float x = (float)e->x + dx;
        const float y = (float)e->y + dy;
        if (HTrack_isHidden(Num_toInt(x), Num_toInt(y))) continue;
        if (list->drawHook) list->drawHook(e, x, y);
        else Incrust_drawBox(e, x, y);
    }
}

// The names go out in a text batch: a thousand inlays cost a few draws.
void Incrust_draw(IncrustList* list) {
    if (list->mode == 0) return;
    Draw_beginTextBatch();
    drawEntries(list);
    Draw_endTextBatch();
}

void Incrust_drawText(float x, float y, const float rgb[3], const char* text) {
    if (g_radarView.showUnits == 0) return;
    Draw_bitmapText(x, y, rgb[0], rgb[1], rgb[2], text);
}

// The box grows with the range ratio and is never smaller than half the
// smallest echo; the text sits beyond its upper right corner.
void Incrust_drawBox(IncrustEntry* entry, float x, float y) {
    const float k = (g_radarView.rangeRatio * 1.3f - 2.0f + 7.0f) / 9.0f;
    const float half = std::fmax(10.0f * k, g_radarView.minEchoSize * 0.5f);
    const int selected = DBank_selectedEcho();
    const bool highlight = selected != -1 && selected == entry->id;
    const float rgb[3] = {highlight ? 0.98f : entry->life, highlight ? 0.25f : entry->life,
                          highlight ? 0.92f : entry->life};
    Draw_batchColor(rgb[0], rgb[1], rgb[2]);
    Draw_batchSquareOutline(x, y, half);
    Incrust_drawText(x + 1.5f * half, y + 1.5f * half, rgb, entry->text);
}

// ---- View changes

void Incrust_project(IncrustList* list) {
    for (int i = 0; i < list->count; i++) {
        IncrustEntry* e = &list->entries[i];
        float x = e->x, y = e->y;
        Incrust_polarToScreen(list, e->azimuth, e->range, &x, &y);
        e->x = Num_toShort(x);
        e->y = Num_toShort(y);
    }
}

void Incrust_moveOrigin(IncrustList* list, float bearing, float distance) {
    const float deltaKm = distance / 1000.0f;
    for (int i = 0; i < list->count; i++) {
        IncrustEntry* e = &list->entries[i];
        if (!HTrack_shiftPolar(bearing, deltaKm, &e->azimuth, &e->range)) continue;
        float x = e->x, y = e->y;
        Incrust_polarToScreen(list, e->azimuth, e->range, &x, &y);
        e->x = Num_toShort(x);
        e->y = Num_toShort(y);
    }
}
