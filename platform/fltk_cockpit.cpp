// fltk_cockpit.cpp -- the cockpit panel's window on FLTK (see plat_cockpit.h):
// toggles and pots as sliders, knobs as dials, the power button, three
// read-out fields, and an Fl_Gl_Window for the scope.
//
// State: s_ck. The window, its widgets and the GL area live as long as the
// program; a tick is a timeout of FLTK's own loop.

#include "plat_cockpit.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Dial.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/fl_draw.H>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Builds a window of sliders, dials, light buttons and text fields from a caller's table, plus one
// GL area, and links them to the caller's hooks. An operator's move passes through widgetChanged
// to the changed hook, while values from the program enter through PlatCockpit_setValue with
// reporting held off. A control's place in the table is its number throughout: in the arrays, the
// hooks and the calls. PlatCockpit_open must succeed first; then the caller either repeats
// PlatCockpit_step or hands control to PlatCockpit_run. Scope pictures are requested first and
// written during the next draw.
constexpr int kMaxControls = 48;

class ScopeArea;
// Being static, it starts zeroed, so the window and scope pointers are null until PlatCockpit_open
// sets them; several functions test for that.
struct CockpitState {
    Fl_Double_Window* window;
    ScopeArea* scope;
    Fl_Widget* widgets[kMaxControls];
    // Runs parallel to widgets and tells which FLTK class a widget pointer may be cast to.
    int kinds[kMaxControls];
    int count;
    PlatCockpitHooks hooks;
    bool quit;
    double period;          // seconds between ticks
    std::string shotPath;   // written at the next scope draw
    bool updating;          // set while the program moves a widget
};
static CockpitState s_ck;

// Expects exactly w * h * 3 bytes, top row first, since P6 data has no padding or row marks. False
// means the file could not be opened.
static bool writePpm(const char* path, int w, int h, const std::vector<unsigned char>& rgbTopDown) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    fwrite(rgbTopDown.data(), 1, rgbTopDown.size(), f);
    fclose(f);
    return true;
}

class ScopeArea : public Fl_Gl_Window {
public:
    ScopeArea(int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h) { mode(FL_RGB | FL_DOUBLE | FL_DEPTH); }
    void draw() override {
        if (s_ck.hooks.drawScope) s_ck.hooks.drawScope(w(), h());
        if (s_ck.shotPath.empty()) return;
        // The hook has drawn but FLTK has not yet swapped buffers, so the back buffer holds the
        // finished picture.
        glFinish();
        std::vector<unsigned char> up((size_t)w() * h() * 3), down(up.size());
        glReadBuffer(GL_BACK);
        // Rows are packed tight. With GL's default alignment of 4, a 101-pixel row of 303 bytes
        // would take 304 and run past the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w(), h(), GL_RGB, GL_UNSIGNED_BYTE, up.data());
        const size_t row = (size_t)w() * 3;
        // GL returns the bottom row first and PPM wants the top one first: with h = 100, row 0
        // goes to row 99.
        for (int y = 0; y < h(); y++) std::copy(&up[(size_t)y * row], &up[(size_t)y * row] + row, &down[(size_t)(h() - 1 - y) * row]);
        writePpm(s_ck.shotPath.c_str(), w(), h(), down);
        // Clearing the path makes one request write one file, not one per frame.
        s_ck.shotPath.clear();
    }
    int handle(int event) override {
        // The hook gets 1 for a press, -1 for a drag and 0 for a release; 2 marks events left to
        // the base class.
        int phase = 2;
        if (event == FL_PUSH) phase = 1;
        else if (event == FL_DRAG) phase = -1;
        else if (event == FL_RELEASE) phase = 0;
        if (phase == 2) return Fl_Gl_Window::handle(event);
        if (s_ck.hooks.pointer) s_ck.hooks.pointer(phase, Fl::event_x(), Fl::event_y());
        // Accepting the press is what makes FLTK send the following drags and the release here
        // too.
        return 1;
    }
};

static void widgetChanged(Fl_Widget* w, void* data) {
    if (s_ck.updating) return;
    const int i = (int)(long)data;
    if (!s_ck.hooks.changed) return;
    if (s_ck.kinds[i] == PlatButton) {
        const bool on = ((Fl_Light_Button*)w)->value() != 0;
        s_ck.hooks.changed(i, on ? 1.0f : 0.0f, on ? "on" : "off");
    } else {
        s_ck.hooks.changed(i, (float)((Fl_Valuator*)w)->value(), nullptr);
    }
}

static Fl_Widget* makeWidget(const PlatControl& c) {
    switch (c.kind) {
    case PlatToggle2:
    case PlatToggle3: {
        Fl_Value_Slider* s = new Fl_Value_Slider(c.x, c.y, c.w, c.h, c.caption);
        s->type(FL_HOR_NICE_SLIDER);
        // Toggle positions count from 1, so a two-way switch reports 1 or 2 and a three-way one 1
        // to 3.
        s->bounds(1, c.kind == PlatToggle2 ? 2 : 3);
        s->step(1);
        s->value(c.value);
        return s;
    }
    case PlatPot: {
        Fl_Value_Slider* s = new Fl_Value_Slider(c.x, c.y, c.w, c.h, c.caption);
        s->type(FL_HOR_NICE_SLIDER);
        s->bounds(c.min, c.max);
        // A pot moves in hundredths of its range: 0 to 5 gives steps of 0.05.
        s->step((c.max - c.min) / 100.0);
        s->value(c.value);
        return s;
    }
    case PlatKnob: {
        Fl_Dial* d = new Fl_Dial(c.x, c.y, c.w, c.h, c.caption);
        d->type(FL_LINE_DIAL);
        // FLTK measures dial angles clockwise from six o'clock, so the pointer sweeps 270 degrees
        // and leaves a gap at the bottom.
        d->angles(45, 315);
        d->bounds(c.min, c.max);
        d->value(c.value);
        d->color(FL_DARK3);
        return d;
    }
    case PlatButton: {
        Fl_Light_Button* b = new Fl_Light_Button(c.x, c.y, c.w, c.h, c.caption);
        b->selection_color(FL_GREEN);
        b->value(c.value != 0);
        return b;
    }
    default: {
        Fl_Output* o = new Fl_Output(c.x, c.y, c.w, c.h, c.caption);
        o->align(FL_ALIGN_TOP_LEFT);
        return o;
    }
    }
}

// Captions and title are kept by FLTK as pointers, not copies, so the caller's strings must
// outlive the window. The hooks struct is copied and may go away.
bool PlatCockpit_open(const char* title, int width, int height, const PlatControl* controls, int count,
                      int scopeX, int scopeY, int scopeW, int scopeH, const PlatCockpitHooks* hooks) {
    const char* display = getenv("DISPLAY");
    // Tested up front because FLTK ends the whole process when it cannot open a display; this way
    // the caller gets false.
    if (!display || !*display) {
        fprintf(stderr, "scope_panel: no X display (DISPLAY is not set)\n");
        return false;
    }
    if (count > kMaxControls) count = kMaxControls;
    s_ck.hooks = *hooks;
    // A new FLTK window becomes the current group, so widgets made from here until end() become
    // its children, the scope included.
    s_ck.window = new Fl_Double_Window(width, height, title);
    s_ck.window->color(fl_rgb_color(40, 44, 40));
    for (int i = 0; i < count; i++) {
        Fl_Widget* w = makeWidget(controls[i]);
        w->labelcolor(FL_WHITE);
        w->labelsize(11);
        w->callback(widgetChanged, (void*)(long)i);
        s_ck.widgets[i] = w;
        s_ck.kinds[i] = controls[i].kind;
    }
    s_ck.count = count;
    s_ck.scope = new ScopeArea(scopeX, scopeY, scopeW, scopeH);
    s_ck.window->end();
    if (!s_ck.scope->can_do()) {
        fprintf(stderr, "scope_panel: no GL visual for the scope area\n");
        return false;
    }
    s_ck.window->show();
    s_ck.scope->show();
    Fl::flush();
    return true;
}

void PlatCockpit_close() {
    if (s_ck.window) s_ck.window->hide();
}

void PlatCockpit_makeScopeCurrent() {
    if (s_ck.scope) s_ck.scope->make_current();
}

void PlatCockpit_setValue(int i, float value, const char* text) {
    if (i < 0 || i >= s_ck.count) return;
    s_ck.updating = true;
    Fl_Widget* w = s_ck.widgets[i];
    // Null text clears a field; the other kinds ignore the text and use the number.
    if (s_ck.kinds[i] == PlatField) ((Fl_Output*)w)->value(text ? text : "");
    else if (s_ck.kinds[i] == PlatButton) ((Fl_Light_Button*)w)->value(value != 0);
    else if (((Fl_Valuator*)w)->value() != value) ((Fl_Valuator*)w)->value(value);
    s_ck.updating = false;
}

bool PlatCockpit_step() {
    if (!s_ck.window || !s_ck.window->shown() || s_ck.quit) return false;
    Fl::check();
    // Checked again because Fl::check may just have handled a close, and the tick must not run for
    // a closed window.
    if (!s_ck.window->shown() || s_ck.quit) return false;
    if (s_ck.hooks.tick) s_ck.hooks.tick();
    s_ck.scope->redraw();
    Fl::flush();
    return true;
}

static void tickTimeout(void*) {
    if (s_ck.quit) return;
    if (s_ck.hooks.tick) s_ck.hooks.tick();
    s_ck.scope->redraw();
    // repeat_timeout counts from when this tick was due, not from now, so the time spent in the
    // hook does not slow the rate.
    Fl::repeat_timeout(s_ck.period, tickTimeout);
}

int PlatCockpit_run(double hz) {
    // 50 Hz gives 0.02 seconds; zero or a negative rate gives no delay between ticks.
    s_ck.period = hz > 0 ? 1.0 / hz : 0.0;
    Fl::add_timeout(s_ck.period, tickTimeout);
    while (!s_ck.quit && s_ck.window && s_ck.window->shown()) Fl::wait(1.0);
    Fl::remove_timeout(tickTimeout);
    return 0;
}

void PlatCockpit_quit() { s_ck.quit = true; }

// The press goes through the window's own dispatch to the widget under the
// pointer; the drag and the release go to the widget that took the press,
// as the toolkit sends them, so the widget's own code moves it.
static void setMouse(int event, int x, int y) {
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = x + s_ck.window->x_root();
    Fl::e_y_root = y + s_ck.window->y_root();
    // FLTK derives the button number from the key code, so this makes the event one of button 1.
    Fl::e_keysym = FL_Button + 1;
    Fl::e_state = event == FL_RELEASE ? 0 : FL_BUTTON1;
    Fl::e_is_click = 0;
}

// Both points are offsets from the widget's top left corner, and are turned into window
// coordinates before use.
bool PlatCockpit_drag(int i, int x1, int y1, int x2, int y2) {
    if (i < 0 || i >= s_ck.count || !s_ck.window) return false;
    Fl_Widget* w = s_ck.widgets[i];
    const int ax = w->x() + x1, ay = w->y() + y1, bx = w->x() + x2, by = w->y() + y2;
    setMouse(FL_PUSH, ax, ay);
    if (!s_ck.window->handle(FL_PUSH)) return true;
    Fl_Widget* target = Fl::pushed() ? Fl::pushed() : w;
    constexpr int kSteps = 8;
    for (int k = 1; k <= kSteps; k++) {
        // Multiplying before dividing makes the last step land exactly on the end point: from 10
        // to 90 the steps are 20, 30 and so on up to 90.
        setMouse(FL_DRAG, ax + (bx - ax) * k / kSteps, ay + (by - ay) * k / kSteps);
        target->handle(FL_DRAG);
    }
    setMouse(FL_RELEASE, bx, by);
    target->handle(FL_RELEASE);
    // These events bypass FLTK's own dispatcher, so the pushed widget has to be forgotten by hand.
    Fl::pushed(nullptr);
    Fl::flush();
    return true;
}

// Only notes the path. A later call before the next draw replaces it, and null cancels the
// request.
void PlatCockpit_saveScope(const char* path) { s_ck.shotPath = path ? path : ""; }

bool PlatCockpit_savePanel(const char* path) {
    if (!s_ck.window) return false;
    Fl::flush();
    s_ck.window->make_current();
    const int w = s_ck.window->w(), h = s_ck.window->h();
    // With no buffer given, FLTK allocates one with new[], which is ours to delete. Its rows
    // already run top down, so no flip is needed.
    uchar* pixels = fl_read_image(nullptr, 0, 0, w, h);
    if (!pixels) return false;
    std::vector<unsigned char> rgb(pixels, pixels + (size_t)w * h * 3);
    delete[] pixels;
    return writePpm(path, w, h, rgb);
}
