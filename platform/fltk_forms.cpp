// fltk_forms.cpp -- the panel's forms on FLTK: one window per form, one
// widget per control, and the services of plat_forms.h.
//
// Widget callbacks only call the Forms_* functions, which apply the event
// rules and raise the panel's handlers; changes made by code come back
// through refresh(). The toolkit's own file chooser is used (GTK's hangs
// without a window manager), and one fixed scheme stands in for skins.
//
// Sections: Widgets, Services, Building, Loop.

#include "plat_forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Turns Form and FormControl records into FLTK windows and widgets and keeps the two in step.
// FormsUi_open fills g_formsServices, through which the toolkit-free half reaches refresh,
// refreshForm and the other services here, so it has to run before forms are built. FormsUi_build
// then makes a window for a form, and FormsUi_run handles events until quitting or until no window
// is left. An operator's action goes from a widget callback to a Forms_* function, which updates
// the record and comes back through refresh. The form built first is treated as the main one:
// others centre on it, and closing it ends the program.
constexpr int kMenuHeight = 25;
constexpr int kTabHeight = 25;

// What the toolkit keeps beside a form's window.
struct UiForm {
    Form*                 form;
    Fl_Double_Window*     window;
    Fl_Tabs*              tabs;     // null for a form without pages
    // In page order, so an index here is the form's activePage.
    std::vector<Fl_Group*> pages;
};

// One radio button's place in its group.
struct UiRadioItem {
    FormControl* control;
    int          index;
};

struct UiState {
    // In building order; the front entry is the main form.
    std::vector<UiForm*> forms;
    // Ends both FormsUi_run and any showModal loop still waiting.
    bool                 quitting;
};

static UiState s_ui;

// Null until FormsUi_build has run for the form, which refreshForm and showModal rely on to skip
// it.
static UiForm* uiOf(Form* form) { return (UiForm*)form->window; }

// ---- Widgets

// A track bar that also reports the release of the mouse button.
class UiSlider : public Fl_Slider {
public:
    UiSlider(int x, int y, int w, int h, FormControl* c) : Fl_Slider(x, y, w, h), control(c) {}
    int handle(int event) override {
        // The base class goes first, so its value callback has already stored the final position
        // when the mouse-up handler reads it.
        const int used = Fl_Slider::handle(event);
        if (event == FL_RELEASE) Forms_mouseUp(control);
        return used;
    }
    FormControl* control;
};

static void onSlider(Fl_Widget* w, void* data) {
    // FLTK keeps slider values as doubles; rounding, not truncating, keeps 6.9999 from becoming 6.
    Forms_setPosition((FormControl*)data, (int)lround(((Fl_Slider*)w)->value()));
}
static void onButton(Fl_Widget*, void* data) { Forms_click((FormControl*)data); }
static void onCheck(Fl_Widget* w, void* data) { Forms_setChecked((FormControl*)data, ((Fl_Check_Button*)w)->value() != 0); }
static void onInput(Fl_Widget* w, void* data) { Forms_setText((FormControl*)data, ((Fl_Input*)w)->value()); }
static void onChoice(Fl_Widget* w, void* data) { Forms_chooseItem((FormControl*)data, ((Fl_Choice*)w)->value()); }
static void onRadio(Fl_Widget*, void* data) {
    // FLTK hands a callback one pointer only, so control and index travel together in a
    // UiRadioItem.
    const UiRadioItem* item = (const UiRadioItem*)data;
    Forms_setItemIndex(item->control, item->index);
}

static const char* buttonLabel(const FormControl* c) {
    // A non-empty caption wins; otherwise the button shows its text, which code can change later
    // with Forms_setText.
    return c->caption && *c->caption ? c->caption : c->text.c_str();
}

// Shows the control's state; called after every change made by code.
static void refresh(FormControl* c) {
    Fl_Widget* w = (Fl_Widget*)c->widget;
    // A control may be changed before its form is built. The record keeps the change, and
    // placeControl shows it later.
    if (!w) return;
    switch (c->kind) {
    case FormTrackBar: ((Fl_Slider*)w)->value(c->position); break;
    case FormEdit:
        // While the operator types, the new text comes straight back here. Setting it again would
        // move the cursor to the end, so an equal text is left alone.
        if (c->text != ((Fl_Input*)w)->value()) ((Fl_Input*)w)->value(c->text.c_str());
        break;
    case FormLabel: w->copy_label(c->text.c_str()); break;
    case FormButton: w->copy_label(buttonLabel(c)); break;
    case FormCheckBox: ((Fl_Check_Button*)w)->value(c->checked ? 1 : 0); break;
    case FormComboBox: ((Fl_Choice*)w)->value(c->itemIndex >= 0 ? c->itemIndex : 0); break;
    case FormRadioGroup: {
        Fl_Group* g = (Fl_Group*)w;
        // Children were added in item order, so child i is item i. An itemIndex of -1 turns every
        // button off.
        for (int i = 0; i < g->children() && i < c->itemCount; i++)
            ((Fl_Button*)g->child(i))->value(i == c->itemIndex ? 1 : 0);
        break;
    }
    default: break;
    }
    if (c->enabled) w->activate();
    else w->deactivate();
    if (c->visible) w->show();
    else w->hide();
    w->redraw();
    // Labels can lie outside their widget, and a hidden widget leaves its old pixels behind, so
    // the parent has to repaint the area.
    if (w->parent()) w->parent()->redraw();
}

static Fl_Widget* makePicture(FormControl* c, int x, int y) {
    Fl_Box* box = new Fl_Box(x, y, c->w, c->h);
    if (c->imagePath && *c->imagePath) {
        if (Fl_Shared_Image* image = Fl_Shared_Image::get(c->imagePath)) {
            // The box shows a copy scaled to its own size, so the shared original can be released
            // at once. A path that gives no image leaves an empty box.
            box->image(image->copy(c->w, c->h));
            image->release();
        }
    }
    return box;
}

static Fl_Widget* makeRadioGroup(FormControl* c, int x, int y) {
    Fl_Group* g = new Fl_Group(x, y, c->w, c->h);
    g->box(FL_ENGRAVED_FRAME);
    g->copy_label(c->caption);
    g->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
    for (int i = 0; i < c->itemCount; i++) {
        // Items are 18 pixels apart below an 18-pixel strip for the group's label: item 2 starts
        // at y + 54.
        Fl_Round_Button* b = new Fl_Round_Button(x + 8, y + 18 + 18 * i, c->w - 12, 18, c->items[i]);
        // The radio type makes FLTK switch off the other buttons of the same group, which is why
        // each radio group needs an Fl_Group of its own.
        b->type(FL_RADIO_BUTTON);
        b->callback(onRadio, new UiRadioItem{c, i});
    }
    g->end();
    return g;
}

// Returns null for a kind it does not know, and placeControl then leaves the control without a
// widget. The new widget joins whichever FLTK group is open at the time.
static Fl_Widget* makeWidget(FormControl* c, int x, int y) {
    switch (c->kind) {
    case FormLabel: {
        Fl_Box* b = new Fl_Box(x, y, c->w, c->h);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP);
        return b;
    }
    case FormButton: {
        Fl_Button* b = c->defaultButton ? new Fl_Return_Button(x, y, c->w, c->h) : new Fl_Button(x, y, c->w, c->h);
        if (c->colour) b->box(FL_NO_BOX);   // a link: coloured words, no frame
        b->callback(onButton, c);
        return b;
    }
    case FormTrackBar: {
        UiSlider* s = new UiSlider(x, y, c->w, c->h, c);
        s->type(FL_HOR_NICE_SLIDER);
        s->bounds(c->minimum, c->maximum);
        s->step(1);
        s->align(FL_ALIGN_TOP_LEFT);
        // Reports every step during a drag; the end of the drag arrives separately through
        // UiSlider::handle.
        s->when(FL_WHEN_CHANGED);
        s->callback(onSlider, c);
        return s;
    }
    case FormEdit: {
        Fl_Input* in = new Fl_Input(x, y, c->w, c->h);
        in->align(FL_ALIGN_TOP_LEFT);
        in->when(FL_WHEN_CHANGED);
        in->callback(onInput, c);
        if (c->readOnly) in->readonly(1);
        return in;
    }
    case FormCheckBox: {
        Fl_Check_Button* b = new Fl_Check_Button(x, y, c->w, c->h);
        b->callback(onCheck, c);
        return b;
    }
    case FormComboBox: {
        Fl_Choice* ch = new Fl_Choice(x, y, c->w, c->h);
        // The menu index must equal the item index. FLTK splits texts at | and turns / into
        // submenus, so items need to be distinct and free of both.
        for (int i = 0; i < c->itemCount; i++) ch->add(c->items[i]);
        ch->align(FL_ALIGN_TOP_LEFT);
        ch->callback(onChoice, c);
        return ch;
    }
    case FormRadioGroup: return makeRadioGroup(c, x, y);
    case FormGroupBox: {
        Fl_Box* b = new Fl_Box(x, y, c->w, c->h);
        b->box(FL_ENGRAVED_FRAME);
        b->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
        return b;
    }
    case FormPicture: return makePicture(c, x, y);
    }
    return nullptr;
}

static void placeControl(FormControl* c, int originX, int originY) {
    Fl_Widget* w = makeWidget(c, originX + c->x, originY + c->y);
    if (!w) return;
    // Labels and buttons get their words from refresh, and a radio group has set its own label;
    // copying the caption here would be redundant for them.
    if (c->kind != FormLabel && c->kind != FormButton && c->kind != FormRadioGroup && c->caption)
        w->copy_label(c->caption);
    if (c->hint) w->tooltip(c->hint);
    w->labelsize(12);
    if (c->bold) w->labelfont(FL_HELVETICA_BOLD);
    // The colour is 0xRRGGBB: 0x3366CC gives 0x33, 0x66 and 0xCC. Zero means no colour was chosen.
    if (c->colour) w->labelcolor(fl_rgb_color((uchar)(c->colour >> 16), (uchar)(c->colour >> 8), (uchar)c->colour));
    // Must be set before refresh, which does nothing for a control without a widget.
    c->widget = w;
    refresh(c);
}

// ---- Services

// A form without a place of its own opens centred on the main form (the
// first built), or on the screen while that is not shown.
static void placeForm(UiForm* ui) {
    const Form* form = ui->form;
    // Both coordinates have to be zero or more to count as a place; with either one negative the
    // form is centred.
    if (form->left >= 0 && form->top >= 0) return;
    Fl_Window* main = s_ui.forms.empty() ? nullptr : s_ui.forms.front()->window;
    // For a main window at x = 100 and 800 wide, a form 300 wide opens at 100 + 500 / 2 = 350.
    if (main && main != ui->window && main->shown())
        ui->window->position(main->x() + (main->w() - form->width) / 2, main->y() + (main->h() - form->height) / 2);
}

// Brings the window in line with the record: title, active page, then visibility. The window is
// shown or hidden only when its state differs from form->shown, so repeated calls do no harm.
static void refreshForm(Form* form) {
    UiForm* ui = uiOf(form);
    if (!ui) return;
    ui->window->copy_label(form->caption.c_str());
    if (ui->tabs && form->activePage < (int)ui->pages.size()) ui->tabs->value(ui->pages[form->activePage]);
    if (form->shown && !ui->window->shown()) {
        // Shown modeless: a form that stays on top floats above the
        // application's other windows without holding their input.
        placeForm(ui);
        // An earlier showModal may have left the window modal, and FLTK applies modality when a
        // window is shown, so it is reset before show().
        ui->window->clear_modal_states();
        if (form->stayOnTop) ui->window->set_non_modal();
        ui->window->show();
    }
    if (!form->shown && ui->window->shown()) ui->window->hide();
}

// Blocks until the window is hidden or the program quits. Events are still handled meanwhile, so
// timers and widget callbacks keep running inside this call.
static void showModal(Form* form) {
    UiForm* ui = uiOf(form);
    if (!ui) return;
    placeForm(ui);
    ui->window->copy_label(form->caption.c_str());
    ui->window->set_modal();
    ui->window->show();
    while (ui->window->shown() && !s_ui.quitting) Fl::wait();
}

// "Desc|*.a;*.b" becomes the chooser's "Desc\t*.{a,b}".
static std::string chooserFilter(const char* filter) {
    std::string f = filter ? filter : "";
    const size_t bar = f.find('|');
    // A filter without a bar is passed on unchanged.
    if (bar == std::string::npos) return f;
    std::string patterns = f.substr(bar + 1);
    std::string exts;
    bool all = false;
    size_t start = 0;
    // Walks the patterns between semicolons. "Data|*.csv;*.txt" collects "csv", then "csv,txt"; a
    // pattern that is neither "*" nor starts with "*." adds nothing.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string p = patterns.substr(start, end - start);
        if (p == "*") all = true;
        else if (p.compare(0, 2, "*.") == 0) exts += (exts.empty() ? "" : ",") + p.substr(2);
        start = end + 1;
    }
    const std::string desc = f.substr(0, bar);
    // A bare "*" overrides the extensions, and a list that gave none also shows all files, so
    // "All|*" becomes "All\t*".
    if (all || exts.empty()) return desc + "\t*";
    return desc + "\t*.{" + exts + "}";
}

static bool chooseFile(const char* title, const char* folder, const char* filter, std::string* path) {
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(title);
    chooser.directory(folder);
    const std::string f = chooserFilter(filter);
    chooser.filter(f.c_str());
    // show() gives 0 for a choice, 1 for cancel and -1 for an error; *path is left untouched
    // unless a file was chosen.
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename()) return false;
    *path = chooser.filename();
    return true;
}

static void onTimer(void* data) {
    FormTimer* t = (FormTimer*)data;
    if (!t->enabled) return;
    if (t->onTimer) t->onTimer();
    // Tested again because the handler may have switched its own timer off. The interval is read
    // afresh, so a changed one takes effect from the next round.
    if (t->enabled) Fl::repeat_timeout(t->intervalMs / 1000.0, onTimer, t);
}

static void timerChanged(FormTimer* t) {
    // Removing first keeps a timer that is already waiting from being queued twice.
    Fl::remove_timeout(onTimer, t);
    if (t->enabled) Fl::add_timeout(t->intervalMs / 1000.0, onTimer, t);
}

static void beep() { fl_beep(); }

static void flush() {
    // Handling one event can raise others, so several passes are made before the drawing is pushed
    // out.
    for (int i = 0; i < 10; i++) Fl::check();
    Fl::flush();
    // Waits until the X server has processed all requests, so the screen is up to date when this
    // returns.
    if (fl_display) XSync(fl_display, False);
}

static void quit() {
    // Set before the windows go, so that loops waiting in showModal or FormsUi_run stop at their
    // next test.
    s_ui.quitting = true;
    while (Fl::first_window()) Fl::first_window()->hide();
}

// ---- Building

// The close box (or Escape): the form's close event, then it goes; closing
// the main window ends the application.
static void onWindowClose(Fl_Widget*, void* data) {
    UiForm* ui = (UiForm*)data;
    const bool isMain = ui == s_ui.forms.front();
    // FLTK delivers Escape as a shortcut to the window callback. The main form ignores it, so a
    // stray key does not end the program.
    if (isMain && Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    if (ui->form->onClose) ui->form->onClose();
    // The record has to follow the window, or the next refreshForm would show it again.
    ui->form->shown = false;
    ui->window->hide();
    if (isMain) quit();
}

static void onMenu(Fl_Widget*, void* data) {
    const FormMenuItem* item = (const FormMenuItem*)data;
    if (item->onClick) item->onClick();
}

static void onTabs(Fl_Widget* w, void* data) {
    UiForm* ui = (UiForm*)data;
    Fl_Widget* page = ((Fl_Tabs*)w)->value();
    // Writes the operator's tab choice back to the record, so a later refreshForm does not jump to
    // the old page.
    for (size_t i = 0; i < ui->pages.size(); i++)
        if (ui->pages[i] == page) ui->form->activePage = (int)i;
}

static void buildMenu(Form* form, int width) {
    Fl_Menu_Bar* bar = new Fl_Menu_Bar(0, 0, width, kMenuHeight);
    int last = -1;   // the item added last: a separator draws under it
    for (int i = 0; i < form->menuCount; i++) {
        FormMenuItem* item = form->menu[i];
        if (!item->caption) {
            // FLTK draws a divider as a flag on the item above it, so a separator before any item
            // has nothing to mark and is dropped.
            if (last >= 0) bar->mode(last, bar->mode(last) | FL_MENU_DIVIDER);
            continue;
        }
        // FLTK builds menus from paths: "File/Open" puts Open in the File menu, creating that menu
        // at first use.
        const std::string path = std::string(item->menu) + "/" + item->caption;
        last = bar->add(path.c_str(), 0, onMenu, item);
    }
}

// Groups nest by construction order: each page is opened, filled and ended before the next one,
// and the tabs are ended last, so that a control lands on its own page.
static void buildPages(UiForm* ui, int top) {
    Form* form = ui->form;
    ui->tabs = new Fl_Tabs(0, top, form->width, form->height - top);
    ui->tabs->callback(onTabs, ui);
    for (int p = 0; p < form->pageCount; p++) {
        Fl_Group* page = new Fl_Group(0, top + kTabHeight, form->width, form->height - top - kTabHeight, form->pages[p]);
        for (int i = 0; i < form->controlCount; i++)
            if (form->controls[i]->page == p) placeControl(form->controls[i], 0, top + kTabHeight);
        page->end();
        ui->pages.push_back(page);
    }
    ui->tabs->end();
}

// Call after the form's controls, menu items and pages are registered, since they are read once
// here. The UiForm is kept for later calls through form->window.
void FormsUi_build(Form* form) {
    UiForm* ui = new UiForm{form, nullptr, nullptr, {}};
    ui->window = new Fl_Double_Window(form->width, form->height);
    ui->window->copy_label(form->caption.c_str());
    const int top = form->menuCount > 0 ? kMenuHeight : 0;
    if (top) buildMenu(form, form->width);
    if (form->pageCount > 0) {
        buildPages(ui, top);
    } else {
        // In a form without pages, only controls with a negative page number are placed.
        for (int i = 0; i < form->controlCount; i++)
            if (form->controls[i]->page < 0) placeControl(form->controls[i], 0, top);
    }
    ui->window->end();
    if (form->minWidth > 0) {
        // With no maximum given, the window may grow without limit; the tabs take up the extra
        // space.
        ui->window->size_range(form->minWidth, form->minHeight);
        if (ui->tabs) ui->window->resizable(ui->tabs);
    }
    if (form->borderless) ui->window->border(0);
    const int x = form->left >= 0 ? form->left : (Fl::w() - form->width) / 2;
    const int y = form->top >= 0 ? form->top : (Fl::h() - form->height) / 2;
    ui->window->position(x, y);
    ui->window->callback(onWindowClose, ui);
    form->window = ui;
    s_ui.forms.push_back(ui);
    // Opens the window at once if the form was marked as shown before it was built.
    refreshForm(form);
}

// ---- Loop

bool FormsUi_open() {
    // FLTK would end the process on a display it cannot open, so a trial connection is made first
    // and failure can be returned to the caller.
    Display* probe = XOpenDisplay(nullptr);
    if (!probe) {
        fprintf(stderr, "terux_gui: cannot open the X display\n");
        return false;
    }
    XCloseDisplay(probe);
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Fl::scheme("gtk+");
    fl_register_images();
    fl_open_display();
    g_formsServices.chooseFile = chooseFile;
    g_formsServices.showModal = showModal;
    g_formsServices.refresh = refresh;
    g_formsServices.refreshForm = refreshForm;
    g_formsServices.timerChanged = timerChanged;
    g_formsServices.beep = beep;
    g_formsServices.flush = flush;
    g_formsServices.quit = quit;
    return true;
}

void FormsUi_run() {
    while (!s_ui.quitting && Fl::first_window()) Fl::wait();
}

static void onIdle(void* data) {
    // FLTK calls an idle function again and again until it is removed. Removing it before the call
    // makes fn run once, and lets fn queue itself anew.
    Fl::remove_idle(onIdle, data);
    ((FormEvent)data)();
}

void FormsUi_atIdle(FormEvent fn) { Fl::add_idle(onIdle, (void*)fn); }

struct UiChore {
    FormEvent fn;
    double    seconds;
};

static void onChore(void* data) {
    UiChore* chore = (UiChore*)data;
    chore->fn();
    Fl::repeat_timeout(chore->seconds, onChore, chore);
}

// Repeats for as long as events are handled, with no way to cancel; the chore record therefore
// stays allocated. 250 ms becomes 0.25 seconds.
void FormsUi_every(int intervalMs, FormEvent fn) {
    UiChore* chore = new UiChore{fn, intervalMs / 1000.0};
    Fl::add_timeout(chore->seconds, onChore, chore);
}
