// panelrt.h -- the panel runtime that hosts scope_panel: named objects on
// the display "crt", the data channel Session_Common and its plugs, the
// state-machine runner, the float global store, the GDI driver registry and
// a tagged allocator. The panel logic and the driver call it through the
// toolkit-style entry points below (Get_Frame, Connect_Plug, ...).
//
// It is plain data on the panel's one thread. A host (the FLTK window, or a
// test) feeds it control changes with Rt_setControl and calls Rt_frame once
// per tick; the host draws the GDI object when Rt_objectShown says so.
#pragma once
#include <cstddef>

// ---- Objects ----

enum RtKind {
    RtFrame, RtGdi, RtToggle2, RtToggle3, RtPot, RtKnob, RtButton, RtLocator, RtField,
};

constexpr int kRtObjects = 64;
constexpr int kRtNameChars = 32;

struct GdiDriver;
struct RtObject {
    char  name[kRtNameChars];      // "gdiObj", "potx", ...
    char  parent[kRtNameChars];    // frame it belongs to ("" for the top)
    char  caption[kRtNameChars];   // what the operator reads on the panel
    int   kind;                    // RtKind
    int   visible;
    float value, min, max;         // current and allowed values
    char  text[16];                // a button's value ("on", "off"); a field's text
    int   element;                 // Location element the control writes, -1 none
    int   x, y, w, h;              // box in panel pixels (y down)
    const GdiDriver* driver;       // GDI objects only
    void* userData;                // the driver's block
    int   redrawMask;              // last mask passed to Rt_updateObject
};

// The prototype data the panel starts from: one row per object.
struct RtObjectSpec {
    const char* name; const char* parent; const char* caption;
    int kind; float value, min, max; const char* text; int element;
    int x, y, w, h;
};

void      Rt_reset();
// Creates the objects of the prototype; false when there are too many.
bool      Rt_loadPrototype(const RtObjectSpec* specs, int count);
RtObject* Rt_find(const char* nameOrCaption);
RtObject* Rt_object(int i);
int       Rt_objectCount();
bool      Rt_objectShown(const char* name);

// ---- Data channel and plugs ----

constexpr int kLocationElements = 200;
struct SessionCommonChannel { float Location[kLocationElements]; };
extern SessionCommonChannel Session_Common;

// ---- Events and the state machine ----

enum RtEventType { RtNilEvent, RtAnyEvent, RtButtonEvent, RtPotentiometerEvent, RtOtherEvent };

// The 24 bytes a transition receives.
struct RtEventData {
    int   type;        // RtEventType
    float number;      // the control's value
    char  value[16];   // its text ("on", "off") or the number as text
};
static_assert(sizeof(RtEventData) == 24, "the event data is 24 bytes");

struct RtTransition {
    int state;            // state it leaves
    int event;            // RtEventType
    const char* object;   // control name, null for NILEVENT and ANYEVENT
    const char* pattern;  // value pattern ("^(on)$"), null for any
    int action;           // handed to the handler
    int next;
};
struct RtStateMachine;
typedef int (*RtTransitionHandler)(RtStateMachine* sm, const RtEventData* data, int state, int action);
struct RtStateMachine {
    const char* name;
    const RtTransition* table;
    int count;
    int state;
    RtTransitionHandler handler;
    RtEventData record;   // the last event's data, copied before the handler runs
};

// Starts the machine in state 0 and takes its NILEVENT transitions.
void Rt_startMachine(RtStateMachine* sm);
// Offers an event; the first matching transition of the current state runs.
// True when one ran.
bool Rt_postEvent(RtStateMachine* sm, const char* object, const RtEventData& ev);

// ---- Host side ----

// A control change as the operator makes it: the object's value (and text)
// change, its Location element is written, and the matching event goes to
// the machine. False when no such control exists or the value is not
// allowed (outside min..max, a toggle position that does not exist).
bool Rt_setControl(RtStateMachine* sm, const char* nameOrCaption, float value, const char* text);
// Sets the locator (x, y in drawing-area pixels, button 0 or 1).
void Rt_setLocator(float x, float y, float button);
// One tick: every element that changed goes to its input plugs in element
// order; then each shown GDI object gets its update call and its output
// plugs are read into their elements.
void Rt_frame();
// Delivers changed elements now (part of Rt_frame).
void Rt_deliver();
// The host's draw of a GDI object (its GL context current); nothing when hidden.
void Rt_drawObject(const char* name);
// Loads every GDI object's driver (GL context current). Returns how many.
int  Rt_loadDrivers();
void Rt_removeDrivers();

// ---- Driver interface ----

// Function ids of a GDI driver's table.
enum GdiFunctionId { GdiDraw = 1, GdiLoad = 2, GdiRemove = 3, GdiPlugIn = 4, GdiPlugOut = 5,
                     GdiIdle = 6, GdiUpdate = 7, GdiError = 8 };
struct GdiCall {
    int   plug;      // plug in or out
    int*  status;    // the driver writes 0 when it succeeds
};
typedef int (*GdiFunction)(RtObject* object, GdiCall* call);
struct GdiFunctionEntry { int id; GdiFunction fn; };
struct GdiDriver { const char* name; const GdiFunctionEntry* table; };   // table ends with {0, null}

bool Rt_registerDriver(const GdiDriver* d);
const GdiDriver* Rt_findDriver(const char* name);
// Binds a registered driver to a GDI object.
bool Rt_attachDriver(const char* objectName, const char* driverName);
// Calls function `id` of the object's driver; -1 when it has none.
int  Rt_callDriver(RtObject* object, int id, int plug);

// What the toolkit offers its drivers.
void* Rt_alloc(size_t bytes, const char* tag, int line);
void  Rt_free(void* p);
int   Rt_liveAllocations();
// The object's box corners in window pixels (y up, as GL counts).
void  Rt_objectToWindow(const RtObject* o, int* left, int* right, int* bottom, int* top);
void  Rt_updateObject(RtObject* o, int mask);
float Rt_readPlug(const RtObject* o);              // value of the plug being delivered
void  Rt_writePlug(RtObject* o, int plug, float value);
// Height of the window the objects' boxes are measured in (for the y flip).
void  Rt_setWindowHeight(int h);

// ---- Toolkit calls of the panel logic ----

void* Get_Frame(const char* name, const char* display, int flags, int reserved);
int   Hide_Object(const char* display, const char* name);
int   Appear_Object(const char* display, const char* name);
int   Connect_Plug(const char* objectPath, int plug, const char* channel, const char* member, int dimension,
                   int element, int count);
int   Drive_Pot(void* frame, const char* name, float value);
int   Drive_Knob(void* frame, const char* name, float value);
int   Drive_Gdi(const char* display, const char* path, int operation, void* value);
float Retrieve_Float_Global(const char* name);
void  Rt_setFloatGlobal(const char* name, float value);
