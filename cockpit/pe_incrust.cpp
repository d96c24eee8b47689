// pe_incrust.cpp -- the panel engine's text inlays (one label per echo id)
// and its ruler (the middle-button line and read-out).
//
// Each display mode owns one inlay list and one ruler and passes it in; the
// lists and rulers hold no pointer into anything but the bank's sector
// lists, whose entries stay in place. The inlay list has no drawing of its
// own: the mode's draw hook draws each label.
//
// Sections: inlays, ruler.

#include "pe.h"
#include "num.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pe {

// ---- Inlays ----

void Incrust_show(PanelInlayList* l, int mode) { l->mode = mode; }
// A NaN or infinite step is refused, because Incrust_decay subtracts it from the life of every
// label.
void Incrust_setDecay(PanelInlayList* l, float d) { if (std::isfinite(d)) l->decay = d; }
// Only the count drops. Old entries stay in the array, but every loop stops at count and fillInlay
// rewrites an entry before it is used again. Hooks, mode and decay step survive.
void Incrust_clear(PanelInlayList* l) { l->count = 0; }
void Incrust_setFeedHook(PanelInlayList* l, InlayFeedHook h) { l->feed = h; }
void Incrust_setDrawHook(PanelInlayList* l, InlayDrawHook h) { l->draw = h; }
void Incrust_setProjection(PanelInlayList* l, PolarToScreenFn f) { l->project = f; }

// Writes every field, so a reused entry keeps nothing of its former label. Text longer than the
// buffer is cut and a null text becomes empty. Without a projection the label sits at 0, 0 until
// Incrust_project runs with one.
static void fillInlay(PanelInlayList* l, PanelInlay* in, int id, float az, float range, float life,
                      const char* text, int stamp) {
    in->id = id;
    in->azimuth = az;
    in->range = range;
    in->life = life;
    snprintf(in->text, sizeof in->text, "%s", text ? text : "");
    int x = 0, y = 0;
    if (l->project) l->project(az, range, &x, &y);
    in->x = Num_toShort(x);
    in->y = Num_toShort(y);
    in->stamp = stamp;
}

// 3 updated, 2 free entry taken, 1 appended, 0 refused (mode 0 or full).
int Incrust_addIncrust(PanelInlayList* l, int id, float az, float range, float life, const char* text,
                       int stamp) {
    // Id 0 marks a free entry, so a label with that id would count as free as soon as it was
    // stored.
    if (l->mode == 0 || id == 0) return 0;
    // The whole list is searched for the id before a free entry is taken, or a label could appear
    // twice. With ids 7, 0, 9, adding 9 must update the third entry and not fill the second.
    for (int i = 0; i < l->count; i++)
        if (l->items[i].id == id) { fillInlay(l, &l->items[i], id, az, range, life, text, stamp); return 3; }
    // Filling holes keeps count from creeping up to the limit, since decay frees entries without
    // lowering it.
    for (int i = 0; i < l->count; i++)
        if (l->items[i].id == 0) { fillInlay(l, &l->items[i], id, az, range, life, text, stamp); return 2; }
    if (l->count >= kInlays) {
        printf("Incrust_addIncrust ERROR. Maximum of %d reached!\n", kInlays);
        return 0;
    }
    fillInlay(l, &l->items[l->count++], id, az, range, life, text, stamp);
    return 1;
}

// Incrust_draw uses the stored x and y, so this has to run after the scale or centre changes.
// Azimuth and range are the lasting position.
void Incrust_project(PanelInlayList* l) {
    if (!l->project) return;
    for (int i = 0; i < l->count; i++) {
        int x = 0, y = 0;
        l->project(l->items[i].azimuth, l->items[i].range, &x, &y);
        l->items[i].x = Num_toShort(x);
        l->items[i].y = Num_toShort(y);
    }
}

void Incrust_decay(PanelInlayList* l) {
    for (int i = 0; i < l->count; i++) {
        PanelInlay& in = l->items[i];
        // With a step of 0.01, a life of 0.025 goes to 0.015, then 0.005, and the third call frees
        // the entry. Incrust_draw already skips it at 0.005.
        if (in.life > 0.01f) in.life -= l->decay;
        else in.id = 0;
    }
}

void Incrust_draw(const PanelInlayList* l) {
    // Mode 0 hides the labels but does not stop Incrust_decay from ageing them.
    if (l->mode == 0 || !l->draw) return;
    const int r = Runtime_getWindowSize();
    for (int i = 0; i < l->count; i++) {
        const PanelInlay& in = l->items[i];
        if (in.life < 0.01f || in.id == 0) continue;
        if (in.x < -r || in.x > r || in.y < -r || in.y > r) continue;
        l->draw(in, in.x, in.y);
    }
}

// ---- Ruler ----

void Measure_reset(PanelRuler* m) {
    // Hooks and origin are left alone, so the ruler is ready for the next press.
    m->active = 0;
    m->state = 0;
    m->echo1 = m->echo2 = nullptr;
    m->id1 = m->id2 = 0;
    m->frameCount = 0;
}
void Measure_setScreenFunction(PanelRuler* m, ScreenFn f) { m->screen = f; }
void Measure_setPolarToScreen(PanelRuler* m, PolarToScreenFn f) { m->polar = f; }
void Measure_setPickFunction(PanelRuler* m, PickFn f) { m->pick = f; }
void Measure_setScreenToPolar(PanelRuler* m, ScreenToPolarFn f) { m->toPolar = f; }
void Measure_setOrigin(PanelRuler* m, int x, int y) { m->originX = x; m->originY = y; }

static void toScreen(const PanelRuler* m, int x, int y, int* ox, int* oy) {
    if (m->screen) m->screen(x, y, ox, oy);
    else { *ox = x; *oy = y; }
}

// A pick selects the echo it hits; the ruler takes it by the selected id.
static PanelEchoEntry* pickAt(PanelRuler* m, int x, int y) {
    if (!m->pick || !m->pick(x, y)) return nullptr;
    return DBank_getEcho(DBank_selectedEcho());
}

// The id is stored beside the pointer so that follow can tell when the slot no longer holds this
// echo.
static void takeEcho(PanelRuler* m, int which, PanelEchoEntry* e, int x, int y) {
    if (which == 1) { m->echo1 = e; m->id1 = e->id; toScreen(m, x, y, &m->x1, &m->y1); }
    else            { m->echo2 = e; m->id2 = e->id; toScreen(m, x, y, &m->x2, &m->y2); }
}

// Reads the held button from the runtime, so the release must arrive before Runtime_mouseUp clears
// it. Returns whether the ruler is still showing.
int Measure_button(PanelRuler* m, int x, int y, int phase) {
    if (Runtime_getMouseButton() != 2) return 0;
    if (phase == 1) {
        toScreen(m, x, y, &m->x1, &m->y1);
        m->active = 1;
        m->echo1 = m->echo2 = nullptr;
        m->id1 = m->id2 = 0;
        PanelEchoEntry* e = pickAt(m, x, y);
        // A press on an echo goes straight to state 2 with echo2 still null. Both end points start
        // at the press, and the second follows the mouse.
        m->state = e ? 2 : 0;
        if (e) { m->echo1 = e; m->id1 = e->id; toScreen(m, x, y, &m->x2, &m->y2); }
    } else if (phase == -1) {
        // The moving end is the second point if the press hit an echo, otherwise the single cursor
        // point.
        if (m->state != 0) toScreen(m, x, y, &m->x2, &m->y2);
        else toScreen(m, x, y, &m->x1, &m->y1);
    } else {
        // The release decides the result: a miss clears the ruler, a hit after a press on an echo
        // completes the pair, and a hit after a press on empty space leaves one echo in state 1.
        PanelEchoEntry* e = pickAt(m, x, y);
        if (!e) Measure_reset(m);
        else if (m->state != 0) takeEcho(m, 2, e, x, y);
        else { takeEcho(m, 1, e, x, y); m->state = 1; }
    }
    return m->active;
}

// An entry pointer stays valid memory but its slot may have been freed or
// reused by another echo: whenever its id no longer matches, look again.
static void follow(PanelRuler* m, PanelEchoEntry** echo, int id, int* x, int* y) {
    if (!*echo || (*echo)->id != id) *echo = DBank_getEcho(id);
    // When the echo is gone the end point stays where it was last seen, until the periodic check
    // in Measure_update clears the ruler.
    if (!*echo || !m->polar) return;
    m->polar((*echo)->azimuth, (*echo)->range, x, y);
}

void Measure_update(PanelRuler* m) {
    // While a button is held the mouse sets the points, so following echoes waits for the release.
    if (!m->active || Runtime_getMouseButton() != 0) return;
    // The check that the echoes still exist runs on every 501st counted update. State 0 needs no
    // echo and passes, state 1 needs the first, state 2 needs both.
    if (++m->frameCount > 500) {
        const bool alive = (m->state < 1 || DBank_getEcho(m->id1)) && (m->state < 2 || DBank_getEcho(m->id2));
        if (!alive) { Measure_reset(m); return; }
        m->frameCount = 0;
    }
    if (m->id1) follow(m, &m->echo1, m->id1, &m->x1, &m->y1);
    if (m->state == 2 && m->id2) follow(m, &m->echo2, m->id2, &m->x2, &m->y2);
}

// Integer part, plus one when the fraction exceeds one half; negative
// values mirror positive ones.
int Measure_round(float v) {
    if (!std::isfinite(v)) return 0;
    const double a = std::fabs((double)v);
    int n = Num_toInt(a);
    // The comparison is strict: 2.5 gives 2, 2.6 gives 3 and -2.6 gives -3.
    if (a - n > 0.5) n += 1;
    return v < 0 ? -n : n;
}

// Azimuth is measured from the y axis towards x, hence sine for x and cosine for y.
static void echoXY(const PanelEchoEntry* e, double* x, double* y) {
    *x = e->range * std::sin(e->azimuth);
    *y = e->range * std::cos(e->azimuth);
}

// Straight-line distance in the flat plane of echoXY. Range 30 at azimuth 0 and range 40 at a
// quarter turn become (0, 30) and (40, 0), which are 50 apart.
float Measure_distance(const PanelEchoEntry* a, const PanelEchoEntry* b) {
    if (!a || !b) return 0;
    double ax, ay, bx, by;
    echoXY(a, &ax, &ay);
    echoXY(b, &bx, &by);
    return (float)std::hypot(bx - ax, by - ay);
}

float Measure_bearing(const PanelEchoEntry* a, const PanelEchoEntry* b) {
    if (!a || !b) return 0;
    double ax, ay, bx, by;
    echoXY(a, &ax, &ay);
    echoXY(b, &bx, &by);
    if (bx == ax && by == ay) return 0;
    // The x difference comes first so that the angle counts from the y axis, like an azimuth. From
    // (0, 30) to (40, 0) it is atan2(40, -30), about 127 degrees. Directions towards negative x
    // come out negative.
    return (float)std::atan2(bx - ax, by - ay);
}

void Measure_readout(const PanelRuler* m, char* out, int size) {
    // The text starts empty because no branch applies while a pair is still being dragged, when
    // state is 2 and echo2 is null.
    out[0] = 0;
    if (m->state == 0) {
        float az = 0, range = 0;
        if (m->toPolar) m->toPolar(m->x1, m->y1, &az, &range);
        snprintf(out, size, "%d km, %d deg", Measure_round(range), Measure_round((float)(az * kRadToDeg)));
    } else if (m->state == 1 && m->echo1) {
        snprintf(out, size, "%s: %d km, %d deg", m->echo1->name, Measure_round(m->echo1->range),
                 Measure_round((float)(m->echo1->azimuth * kRadToDeg)));
    } else if (m->state == 2 && m->echo1 && m->echo2) {
        snprintf(out, size, "%s -> %s: %d km, %d deg", m->echo1->name, m->echo2->name,
                 Measure_round(Measure_distance(m->echo1, m->echo2)),
                 Measure_round((float)(Measure_bearing(m->echo1, m->echo2) * kRadToDeg)));
    }
}

void Measure_draw(const PanelRuler* m) {
    if (!m->active) return;
    glLineWidth(2);
    glColor3f(0.9f, 0.1f, 0.1f);
    glBegin(GL_LINES);
    // Only a pair has two ends of its own; a cursor point or a single echo is joined to the
    // origin.
    if (m->state == 2) { glVertex2i(m->x1, m->y1); glVertex2i(m->x2, m->y2); }
    else               { glVertex2i(m->originX, m->originY); glVertex2i(m->x1, m->y1); }
    glEnd();
    char text[64];
    Measure_readout(m, text, sizeof text);
    const int r = Runtime_getWindowSize();
    // The place scales with the view: at r = 1000 the text starts at -950, 900, near the upper
    // left corner.
    Radar_drawStrokeText(Num_toInt(-0.9 * r - 50), Num_toInt(0.9 * r), 0.25f, text);
}

}  // namespace pe
