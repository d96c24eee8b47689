// plat_cockpit.h -- the cockpit panel's window: its controls and the GL area
// that shows the scope, on FLTK. What the panel may ask of it:
//
//   - open one fixed-size window with the given controls and a GL area;
//   - be told when the operator changes a control, moves or clicks in the
//     GL area, and when the GL area must be drawn (its context current);
//   - set a control to a value the panel logic drove;
//   - run the loop at a tick rate, or step it one tick at a time;
//   - drag a control with the mouse as the operator would (scripts, tests);
//   - write the GL area or the whole window as a PPM picture.
//
// FLTK and X headers stay in the file behind this header.
#pragma once

enum PlatControlKind {
    PlatToggle2,   // two positions, values 1 and 2
    PlatToggle3,   // three positions, 1..3
    PlatPot,       // a slider over min..max
    PlatKnob,      // a dial over min..max
    PlatButton,    // on / off
    PlatField,     // a read-out
};

struct PlatControl {
    const char* caption;
    int   kind;            // PlatControlKind
    int   x, y, w, h;      // window pixels, y down
    float min, max, value;
};

struct PlatCockpitHooks {
    // The operator moved control `index` (value; "on"/"off" for a button).
    void (*changed)(int index, float value, const char* text);
    // The GL area must be drawn; its context is current. width, height in pixels.
    void (*drawScope)(int width, int height);
    // Pointer in the GL area: phase 1 press, -1 drag, 0 release; pixels, y down.
    void (*pointer)(int phase, int x, int y);
    // One tick of the loop, before the GL area is redrawn.
    void (*tick)();
};

// False (and a line on stderr) when there is no display or no GL visual.
bool PlatCockpit_open(const char* title, int width, int height, const PlatControl* controls, int count,
                      int scopeX, int scopeY, int scopeW, int scopeH, const PlatCockpitHooks* hooks);
void PlatCockpit_close();
// Makes the GL area's context current (after open) for loading textures.
void PlatCockpit_makeScopeCurrent();
// Shows a value the program set; a field shows `text`.
void PlatCockpit_setValue(int index, float value, const char* text);
// Runs ticks at `hz` until the window closes or PlatCockpit_quit. Returns 0.
int  PlatCockpit_run(double hz);
// One tick now: pending events, the tick hook, a redraw of the GL area.
// False once the window has closed.
bool PlatCockpit_step();
void PlatCockpit_quit();
// A press at (x1, y1), a drag and a release at (x2, y2), relative to the
// control's box, through the toolkit's own event dispatch. False when the
// control does not exist.
bool PlatCockpit_drag(int index, int x1, int y1, int x2, int y2);
// Writes the next drawing of the GL area to `path` (PPM).
void PlatCockpit_saveScope(const char* path);
// Writes the window as it stands now (PPM); false when it cannot be read.
bool PlatCockpit_savePanel(const char* path);
