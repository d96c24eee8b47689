// scope_panel_main.cpp -- scope_panel: the cockpit panel. The panel runtime
// holds the prototype and the logic, the GDI driver hosts the engine build
// in gdiObj, and the FLTK window shows the controls and the scope area.
//
//   scope_panel                  runs at 30 Hz until the window closes
//   scope_panel --script FILE    runs the script's commands as fast as the
//                                ticks go, and ends with it
//
// The engine replays ./fdtest.txt from the working directory.

#include "panel_script.h"
#include "panelrt.h"
#include "pe.h"
#include "plat.h"
#include "plat_cockpit.h"
#include "scope_logic.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>

constexpr double kTickHz = 30;
constexpr int kPanelWidth = 1060;
constexpr int kPanelHeight = 600;
constexpr int kScopeX = 16, kScopeY = 16;
constexpr int kMaxPanelControls = 48;

struct PanelMain {
    int objectOf[kMaxPanelControls];   // control index -> runtime object index
    int controlCount;
    bool scripted;
    bool quit;
    int locatorSeq;                    // alternates the sub-pixel part of the locator's y
};
static PanelMain s_main;

static int platKind(int rtKind) {
    switch (rtKind) {
    case RtToggle2: return PlatToggle2;
    case RtToggle3: return PlatToggle3;
    case RtPot:     return PlatPot;
    case RtKnob:    return PlatKnob;
    case RtButton:  return PlatButton;
    case RtField:   return PlatField;
    default:        return -1;
    }
}

static int buildControls(PlatControl* out) {
    int n = 0;
    for (int i = 0; i < Rt_objectCount() && n < kMaxPanelControls; i++) {
        const RtObject* o = Rt_object(i);
        const int kind = platKind(o->kind);
        if (kind < 0) continue;
        out[n] = PlatControl{o->caption, kind, o->x, o->y, o->w, o->h, o->min, o->max, o->value};
        s_main.objectOf[n++] = i;
    }
    s_main.controlCount = n;
    return n;
}

// ---- Hooks of the window ----

static void changed(int index, float value, const char* text) {
    if (index < 0 || index >= s_main.controlCount) return;
    Rt_setControl(&g_scopeMain, Rt_object(s_main.objectOf[index])->name, value, text);
}

static void drawScope(int width, int height) {
    if (Rt_objectShown("gdiObj")) {
        Rt_drawObject("gdiObj");
        return;
    }
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The locator speaks the engine's drawing-area pixels, whose width is the
// engine's window size. Its y carries an alternating half or quarter pixel,
// which the driver truncates away, so every report differs from the last:
// a press takes effect at once and a drag along x still moves.
static void pointer(int phase, int x, int y) {
    const float size = (float)pe::Runtime_getWindowSize();
    const float lx = x * size / kCrtWidth;
    const float ly = (float)(int)(y * size / kCrtHeight) + ((s_main.locatorSeq++ & 1) ? 0.25f : 0.5f);
    float* loc = Session_Common.Location;
    if (phase == 1) {
        loc[21] = 1;
        Rt_deliver();
        loc[19] = lx;
        loc[20] = ly;
    } else {
        loc[19] = lx;
        loc[20] = ly;
        if (phase == 0) loc[21] = 0;
    }
    Rt_deliver();
}

static void syncWidgets() {
    for (int i = 0; i < s_main.controlCount; i++) {
        const RtObject* o = Rt_object(s_main.objectOf[i]);
        if (o->kind == RtField) {
            char text[32];
            const float v = o->element >= 0 ? Session_Common.Location[o->element] : 0;
            if (v == 99999.0f) snprintf(text, sizeof text, "-");
            else snprintf(text, sizeof text, "%.1f", v);
            PlatCockpit_setValue(i, v, text);
        } else {
            PlatCockpit_setValue(i, o->value, nullptr);
        }
    }
}

// ---- Script host ----

static bool scriptSet(const char* name, float value, const char* text) {
    return Rt_setControl(&g_scopeMain, name, value, text);
}

static bool scriptDrag(const char* name, int x1, int y1, int x2, int y2) {
    const RtObject* o = Rt_find(name);
    for (int i = 0; o && i < s_main.controlCount; i++)
        if (Rt_object(s_main.objectOf[i]) == o) return PlatCockpit_drag(i, x1, y1, x2, y2);
    return false;
}

static void scriptQuit() { s_main.quit = true; }

static const ScriptHost kScriptHost = {scriptSet, pointer, scriptDrag, PlatCockpit_saveScope,
                                       PlatCockpit_savePanel, scriptQuit};

static void tick() {
    if (s_main.scripted && !Script_tick(kScriptHost)) s_main.quit = true;
    Rt_frame();
    syncWidgets();
}

// ---- Main ----

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* script = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--script") == 0 && i + 1 < argc) script = argv[++i];
        else {
            fprintf(stderr, "usage: scope_panel [--script FILE]\n");
            return 2;
        }
    }
    if (script && !Script_load(script)) return 2;
    s_main.scripted = script != nullptr;

    Rt_reset();
    if (!Scope_createPanel()) return 1;
    PlatControl controls[kMaxPanelControls];
    const int n = buildControls(controls);
    const PlatCockpitHooks hooks = {changed, drawScope, pointer, tick};
    if (!PlatCockpit_open("scope_panel", kPanelWidth, kPanelHeight, controls, n, kScopeX, kScopeY, kCrtWidth,
                          kCrtHeight, &hooks))
        return 1;
    PlatCockpit_makeScopeCurrent();
    Plat_initGlut();
    Rt_loadDrivers();
    Rt_startMachine(&g_scopeMain);
    syncWidgets();

    if (s_main.scripted) {
        while (!s_main.quit && PlatCockpit_step()) {}
    } else {
        PlatCockpit_run(kTickHz);
    }
    Rt_removeDrivers();
    PlatCockpit_close();
    return 0;
}
