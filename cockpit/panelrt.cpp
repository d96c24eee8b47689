// panelrt.cpp -- the panel runtime: objects, the data channel and its
// plugs, the state-machine runner, float globals, the driver registry and
// the tagged allocator. See panelrt.h for who calls what.
//
// All state is in s_rt; Session_Common is the one true global, since the
// panel logic names it. Sections: objects, plugs and delivery, state
// machine, host side, drivers, toolkit calls.

#include "panelrt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

// Keeps a table of panel objects whose values are mirrored in the Location array, and carries
// changes in that array to the drivers of drawing objects. A control moved by the host writes its
// element and posts an event to the state machine. A frame then compares the elements with the
// values last delivered, sends changed ones to the input plugs (negative numbers), updates the
// drawing objects and reads their output plugs (positive numbers) back. Objects must be loaded
// before drivers are attached or plugs connected, and a driver must be registered before it is
// attached.
SessionCommonChannel Session_Common;

constexpr int kRtPlugs = 64;
constexpr int kRtDrivers = 4;
constexpr int kRtGlobals = 8;
constexpr int kNilChain = 16;   // NILEVENT transitions taken in a row at most

struct RtPlug { int object; int plug; int element; };
struct RtGlobal { char name[kRtNameChars]; float value; };

struct RtState {
    RtObject objects[kRtObjects];
    int objectCount;
    RtPlug plugs[kRtPlugs];
    int plugCount;
    float delivered[kLocationElements];   // value each element last went out with
    float deliveringValue;                // what Rt_readPlug answers during a plug-in call
    const GdiDriver* drivers[kRtDrivers];
    int driverCount;
    RtGlobal globals[kRtGlobals];
    int globalCount;
    int liveAllocations;
    int windowHeight;
};
static RtState s_rt;

// ---- Objects ----

void Rt_reset() {
    // Rt_removeDrivers has to come first: this drops the userData pointers, and the allocation
    // count with them.
    s_rt = RtState{};
    memset(&Session_Common, 0, sizeof Session_Common);
}

static void copyName(char* out, const char* in) { snprintf(out, kRtNameChars, "%s", in ? in : ""); }

bool Rt_loadPrototype(const RtObjectSpec* specs, int count) {
    for (int i = 0; i < count; i++) {
        if (s_rt.objectCount >= kRtObjects) {
            printf("Rt_loadPrototype ERROR. Maximum of %d objects reached!\n", kRtObjects);
            return false;
        }
        const RtObjectSpec& s = specs[i];
        RtObject& o = s_rt.objects[s_rt.objectCount++];
        o = RtObject{};
        copyName(o.name, s.name);
        copyName(o.parent, s.parent);
        copyName(o.caption, s.caption);
        o.kind = s.kind;
        o.visible = 1;
        o.value = s.value;
        o.min = s.min;
        o.max = s.max;
        snprintf(o.text, sizeof o.text, "%s", s.text ? s.text : "");
        o.element = (s.element >= 0 && s.element < kLocationElements) ? s.element : -1;
        o.x = s.x; o.y = s.y; o.w = s.w; o.h = s.h;
        // Publishes the starting value. After a reset delivered holds zeros, so a nonzero value
        // goes out at the next Rt_deliver unless Connect_Plug has sent it already.
        if (o.element >= 0) Session_Common.Location[o.element] = o.value;
    }
    return true;
}

// "gdiObj.gdi" names the drawable of "gdiObj": the part before the dot.
RtObject* Rt_find(const char* key) {
    if (!key || !*key) return nullptr;
    char base[kRtNameChars];
    // Cut to the same length as the stored names, so an overlong name still matches itself.
    copyName(base, key);
    if (char* dot = strchr(base, '.')) *dot = 0;
    for (int i = 0; i < s_rt.objectCount; i++)
        if (strcmp(s_rt.objects[i].name, base) == 0) return &s_rt.objects[i];
    // Captions come second, so a name wins over an equal caption. The full key is compared here,
    // which lets a caption containing a dot match.
    for (int i = 0; i < s_rt.objectCount; i++)
        if (strcmp(s_rt.objects[i].caption, key) == 0) return &s_rt.objects[i];
    return nullptr;
}

RtObject* Rt_object(int i) { return (i >= 0 && i < s_rt.objectCount) ? &s_rt.objects[i] : nullptr; }
int Rt_objectCount() { return s_rt.objectCount; }
bool Rt_objectShown(const char* name) {
    const RtObject* o = Rt_find(name);
    return o && o->visible;
}

// ---- Plugs and delivery ----

static int objectIndex(const RtObject* o) { return (int)(o - s_rt.objects); }

static void plugIn(RtObject* o, int plug, float value) {
    s_rt.deliveringValue = value;
    Rt_callDriver(o, GdiPlugIn, plug);
}

// NaN differs even from itself; without the second test an element holding NaN would be delivered
// again at each frame.
static bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void Rt_deliver() {
    for (int e = 0; e < kLocationElements; e++) {
        const float v = Session_Common.Location[e];
        if (sameValue(v, s_rt.delivered[e])) continue;
        s_rt.delivered[e] = v;
        for (int i = 0; i < s_rt.plugCount; i++) {
            const RtPlug& p = s_rt.plugs[i];
            if (p.element == e && p.plug < 0) plugIn(&s_rt.objects[p.object], p.plug, v);
        }
    }
}

// An input plug gets its element's value at once, as a freshly wired plug does.
int Connect_Plug(const char* objectPath, int plug, const char* channel, const char* member, int, int element,
                 int count) {
    RtObject* o = Rt_find(objectPath);
    if (!o || !channel || strcmp(channel, "Session_Common") != 0 || !member || strcmp(member, "Location") != 0 ||
        element < 0 || element >= kLocationElements || count != 1) {
        printf("Connect_Plug(%s, %d) refused\n", objectPath ? objectPath : "", plug);
        return -1;
    }
    if (s_rt.plugCount >= kRtPlugs) {
        printf("Connect_Plug ERROR. Maximum of %d reached!\n", kRtPlugs);
        return -1;
    }
    s_rt.plugs[s_rt.plugCount++] = RtPlug{objectIndex(o), plug, element};
    if (plug < 0) {
        // Marked as delivered because plugIn sends the value just below; otherwise the next
        // Rt_deliver could send it a second time.
        s_rt.delivered[element] = Session_Common.Location[element];
        plugIn(o, plug, Session_Common.Location[element]);
    }
    return 0;
}

static void readOutputs(RtObject* o) {
    for (int i = 0; i < s_rt.plugCount; i++) {
        const RtPlug& p = s_rt.plugs[i];
        if (p.plug > 0 && &s_rt.objects[p.object] == o) Rt_callDriver(o, GdiPlugOut, p.plug);
    }
}

// The driver reports an output plug's value; it lands in the plug's element
// (and counts as delivered, so it is not sent back in as an input).
void Rt_writePlug(RtObject* o, int plug, float value) {
    for (int i = 0; i < s_rt.plugCount; i++) {
        const RtPlug& p = s_rt.plugs[i];
        if (p.plug == plug && &s_rt.objects[p.object] == o) {
            Session_Common.Location[p.element] = value;
            s_rt.delivered[p.element] = value;
        }
    }
}

float Rt_readPlug(const RtObject*) { return s_rt.deliveringValue; }

// ---- State machine ----

static bool patternMatches(const char* pattern, const char* value) {
    // No pattern accepts any value. The search below is unanchored: a pattern of 1 also matches
    // 10, and only ^1$ means the whole value.
    if (!pattern) return true;
    try {
        return std::regex_search(value, std::regex(pattern));
    } catch (const std::regex_error&) {
        return false;
    }
}

static void take(RtStateMachine* sm, const RtTransition& t, const RtEventData& ev) {
    sm->record = ev;
    const int from = sm->state;
    // The state changes before the handler runs, so an event posted from inside the handler is
    // judged in the new state; the old one is passed as from.
    sm->state = t.next;
    if (sm->handler) sm->handler(sm, &sm->record, from, t.action);
}

// Follows automatic transitions until the current state has none. The cap ends a cycle, such as
// state 1 to 2 and back to 1, which would otherwise never return; the machine then stays where the
// last step left it.
static void takeNilEvents(RtStateMachine* sm) {
    for (int n = 0; n < kNilChain; n++) {
        const RtTransition* nil = nullptr;
        for (int i = 0; i < sm->count && !nil; i++)
            if (sm->table[i].state == sm->state && sm->table[i].event == RtNilEvent) nil = &sm->table[i];
        if (!nil) return;
        // A nil step overwrites record too, so afterwards it no longer holds the event that led
        // here.
        take(sm, *nil, RtEventData{RtNilEvent, 0, ""});
    }
}

void Rt_startMachine(RtStateMachine* sm) {
    sm->state = 0;
    sm->record = RtEventData{};
    takeNilEvents(sm);
}

// Takes the first fitting row in table order, so a specific row has to stand before an RtAnyEvent
// row of the same state. When no row fits, the state stays and the result is false.
bool Rt_postEvent(RtStateMachine* sm, const char* object, const RtEventData& ev) {
    if (!sm) return false;
    for (int i = 0; i < sm->count; i++) {
        const RtTransition& t = sm->table[i];
        if (t.state != sm->state || t.event == RtNilEvent) continue;
        const bool match = t.event == RtAnyEvent ||
                           (t.event == ev.type && t.object && object && strcmp(t.object, object) == 0 &&
                            patternMatches(t.pattern, ev.value));
        if (!match) continue;
        take(sm, t, ev);
        takeNilEvents(sm);
        return true;
    }
    return false;
}

// ---- Host side ----

static bool allowed(const RtObject& o, float v, const char* text) {
    if (!std::isfinite(v)) return false;
    switch (o.kind) {
    case RtToggle2: return v == 1.0f || v == 2.0f;
    case RtToggle3: return v == 1.0f || v == 2.0f || v == 3.0f;
    case RtButton:  return text && (strcmp(text, "on") == 0 || strcmp(text, "off") == 0);
    case RtPot:
    case RtKnob:    return v >= o.min && v <= o.max;
    default:        return false;
    }
}

bool Rt_setControl(RtStateMachine* sm, const char* key, float value, const char* text) {
    RtObject* o = Rt_find(key);
    // A button's value follows from its text, so the number passed in is ignored.
    if (o && o->kind == RtButton && text) value = strcmp(text, "on") == 0 ? 1.0f : 0.0f;
    if (!o || !allowed(*o, value, text)) return false;
    o->value = value;
    RtEventData ev{RtOtherEvent, value, ""};
    if (o->kind == RtButton) {
        snprintf(o->text, sizeof o->text, "%s", text);
        ev.type = RtButtonEvent;
        snprintf(ev.value, sizeof ev.value, "%s", text);
    } else {
        // Patterns are matched against text, so the number is written out as well; %g turns 2 into
        // "2", not "2.000000".
        snprintf(ev.value, sizeof ev.value, "%g", value);
        if (o->kind == RtPot) {
            ev.type = RtPotentiometerEvent;
            // Set before the event is posted, so that a handler can already read it with
            // Retrieve_Float_Global.
            Rt_setFloatGlobal("Poten_Val", value);
        }
    }
    if (o->element >= 0) Session_Common.Location[o->element] = value;
    // The channel is written before this, so a handler that drives the same control has the last
    // word. An event that no transition takes, or a null sm, still counts as success.
    Rt_postEvent(sm, o->name, ev);
    return true;
}

void Rt_setLocator(float x, float y, float button) {
    for (int i = 0; i < s_rt.objectCount; i++) {
        RtObject& o = s_rt.objects[i];
        // A locator fills three neighbouring elements, so its first one must leave room for two
        // more.
        if (o.kind != RtLocator || o.element < 0 || o.element + 2 >= kLocationElements) continue;
        // Rt_deliver walks the elements upward, so a driver gets the new x and y before the button
        // change of the same call.
        Session_Common.Location[o.element] = x;
        Session_Common.Location[o.element + 1] = y;
        Session_Common.Location[o.element + 2] = button;
    }
}

void Rt_frame() {
    Rt_deliver();
    for (int i = 0; i < s_rt.objectCount; i++) {
        RtObject& o = s_rt.objects[i];
        if (o.kind != RtGdi || !o.driver) continue;
        Rt_callDriver(&o, GdiUpdate, 0);
        readOutputs(&o);
    }
}

void Rt_drawObject(const char* name) {
    RtObject* o = Rt_find(name);
    // A hidden object is not drawn, though Rt_frame goes on updating it. With driver2, whose
    // engine steps inside draw, hiding the object therefore halts the engine.
    if (o && o->visible && o->kind == RtGdi) Rt_callDriver(o, GdiDraw, 0);
}

int Rt_loadDrivers() {
    int n = 0;
    for (int i = 0; i < s_rt.objectCount; i++) {
        RtObject& o = s_rt.objects[i];
        // A set userData marks a loaded driver, so a second call skips it. Only loads that report
        // status 0 are counted.
        if (o.kind == RtGdi && o.driver && !o.userData) n += Rt_callDriver(&o, GdiLoad, 0) == 0;
    }
    return n;
}

void Rt_removeDrivers() {
    for (int i = 0; i < s_rt.objectCount; i++) {
        RtObject& o = s_rt.objects[i];
        // The remove function has to clear userData, as driver2's does, or the object would be
        // removed twice and never loaded again.
        if (o.kind == RtGdi && o.driver && o.userData) Rt_callDriver(&o, GdiRemove, 0);
    }
}

// ---- Drivers ----

bool Rt_registerDriver(const GdiDriver* d) {
    if (!d || s_rt.driverCount >= kRtDrivers) return false;
    s_rt.drivers[s_rt.driverCount++] = d;
    return true;
}

const GdiDriver* Rt_findDriver(const char* name) {
    for (int i = 0; i < s_rt.driverCount; i++)
        if (strcmp(s_rt.drivers[i]->name, name) == 0) return s_rt.drivers[i];
    return nullptr;
}

bool Rt_attachDriver(const char* objectName, const char* driverName) {
    RtObject* o = Rt_find(objectName);
    const GdiDriver* d = Rt_findDriver(driverName);
    if (!o || o->kind != RtGdi || !d) return false;
    o->driver = d;
    return true;
}

int Rt_callDriver(RtObject* o, int id, int plug) {
    if (!o || !o->driver) return -1;
    for (const GdiFunctionEntry* e = o->driver->table; e->id != 0; e++) {
        if (e->id != id) continue;
        // Stays -1 when the function sets no status, as with driver2's draw, so -1 does not prove
        // that nothing ran. The function's own return value is not used.
        int status = -1;
        GdiCall call{plug, &status};
        e->fn(o, &call);
        return status;
    }
    return -1;
}

void* Rt_alloc(size_t bytes, const char* tag, int line) {
    // The block must come zeroed: driver2's load function sets none of its fields, and its counter
    // and last-seen values start from 0.
    void* p = calloc(1, bytes);
    if (!p) {
        printf("Rt_alloc(%s:%d) of %zu bytes failed\n", tag ? tag : "?", line, bytes);
        return nullptr;
    }
    s_rt.liveAllocations++;
    return p;
}

void Rt_free(void* p) {
    if (!p) return;
    free(p);
    s_rt.liveAllocations--;
}

int Rt_liveAllocations() { return s_rt.liveAllocations; }
void Rt_setWindowHeight(int h) { s_rt.windowHeight = h; }

// Flips y, which objects count down from the top and the window up from the bottom: at window
// height 800, an object with y 100 and h 200 gets bottom 500 and top 700.
void Rt_objectToWindow(const RtObject* o, int* left, int* right, int* bottom, int* top) {
    *left = o->x;
    *right = o->x + o->w;
    *bottom = s_rt.windowHeight - (o->y + o->h);
    *top = s_rt.windowHeight - o->y;
}

void Rt_updateObject(RtObject* o, int mask) { o->redrawMask = mask; }

// ---- Toolkit calls ----

void* Get_Frame(const char* name, const char*, int, int) { return Rt_find(name); }

static int setShown(const char* display, const char* name, int shown) {
    RtObject* o = Rt_find(name);
    if (!o || !display || strcmp(display, "crt") != 0) return -1;
    o->visible = shown;
    return 0;
}
int Hide_Object(const char* display, const char* name) { return setShown(display, name, 0); }
int Appear_Object(const char* display, const char* name) { return setShown(display, name, 1); }

// Driving a control moves it as the operator would, without an event.
static int drive(void* frame, const char* name, float value) {
    const RtObject* f = (const RtObject*)frame;
    for (int i = 0; i < s_rt.objectCount; i++) {
        RtObject& o = s_rt.objects[i];
        // With a frame the parent must match too, which keeps equal names in different frames
        // apart.
        if (strcmp(o.name, name) != 0 || (f && strcmp(o.parent, f->name) != 0)) continue;
        // NaN would fail both comparisons below and reach the channel unclamped.
        if (!std::isfinite(value)) return -1;
        // Clamped, not refused: with limits 0 and 10, a value of 12 sets 10.
        o.value = value < o.min ? o.min : (value > o.max ? o.max : value);
        if (o.element >= 0) Session_Common.Location[o.element] = o.value;
        return 0;
    }
    return -1;
}
int Drive_Pot(void* frame, const char* name, float value) { return drive(frame, name, value); }
int Drive_Knob(void* frame, const char* name, float value) { return drive(frame, name, value); }

// The drawing object has no operation for this call: it reaches the driver
// as plug -128, which the driver's plug input ignores.
int Drive_Gdi(const char*, const char* path, int, void* value) {
    RtObject* o = Rt_find(path);
    if (!o || o->kind != RtGdi) return -1;
    plugIn(o, -128, value ? *(const float*)value : 0.0f);
    return 0;
}

void Rt_setFloatGlobal(const char* name, float value) {
    for (int i = 0; i < s_rt.globalCount; i++)
        if (strcmp(s_rt.globals[i].name, name) == 0) { s_rt.globals[i].value = value; return; }
    // When the table is full a new name is dropped silently; known names can still be updated.
    if (s_rt.globalCount >= kRtGlobals) return;
    copyName(s_rt.globals[s_rt.globalCount].name, name);
    s_rt.globals[s_rt.globalCount++].value = value;
}

float Retrieve_Float_Global(const char* name) {
    for (int i = 0; i < s_rt.globalCount; i++)
        if (strcmp(s_rt.globals[i].name, name) == 0) return s_rt.globals[i].value;
    // A name that was never set reads the same as one holding 0.
    return 0;
}
