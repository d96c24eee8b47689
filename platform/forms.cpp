// forms.cpp -- the toolkit-free half of the panel's forms: registering
// controls and the event rules of plat_forms.h.
//
// Every change goes through here, from the operator (the toolkit's widget
// callbacks call these functions) or from code; the toolkit hears of
// changes made by code through g_formsServices.refresh.

#include "plat_forms.h"

#include <cstdio>
#include <cstring>

// Holds the rules for changing controls and forms, without touching a toolkit itself. A setter
// here first drops a change that alters nothing, then stores the new value, has the widget redrawn
// through g_formsServices and last raises the handler, so handlers see the finished state. The
// table starts empty and its entries are tested before use, so the rules also work with no toolkit
// attached. Widget callbacks and program code share these functions.
FormsServices g_formsServices = {};

struct FormsState {
    Form* mainForm;       // activated again when a modal form closes
    bool  quitRequested;  // Forms_quit was called
};

static FormsState s_forms;

void Forms_setMainForm(Form* form) { s_forms.mainForm = form; }

// ---- Building

FormControl Forms_control(FormKind kind, const char* name, const char* caption, int page, int x, int y, int w, int h) {
    FormControl c{};
    c.kind = kind;
    c.name = name;
    c.caption = caption;
    c.page = page;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.itemIndex = -1;
    c.enabled = c.visible = true;
    return c;
}

// Stores the pointer, not a copy, so the control has to outlive the form. A full form refuses the
// control and stays unchanged.
bool Forms_addControl(Form* form, FormControl* control) {
    if (form->controlCount >= kFormMaxControls) {
        fprintf(stderr, "Forms_addControl: form %s is full (%d controls)\n", form->name, kFormMaxControls);
        return false;
    }
    form->controls[form->controlCount++] = control;
    return true;
}

bool Forms_addMenuItem(Form* form, FormMenuItem* item) {
    if (form->menuCount >= kFormMaxMenuItems) return false;
    form->menu[form->menuCount++] = item;
    return true;
}

bool Forms_addTimer(Form* form, FormTimer* timer) {
    if (form->timerCount >= kFormMaxTimers) return false;
    form->timers[form->timerCount++] = timer;
    return true;
}

// The first match wins when names repeat; null when there is none.
FormControl* Forms_find(Form* form, const char* name) {
    for (int i = 0; i < form->controlCount; i++)
        if (strcmp(form->controls[i]->name, name) == 0) return form->controls[i];
    return nullptr;
}

// ---- Changing controls

static void refresh(FormControl* c) {
    if (g_formsServices.refresh) g_formsServices.refresh(c);
}

static void raise(FormEvent event) {
    if (event) event();
}

// Clamps before comparing: with a range of 0 to 10 and the position at 10, a request for 15
// becomes 10 and raises nothing.
void Forms_setPosition(FormControl* c, int position) {
    if (position < c->minimum) position = c->minimum;
    if (position > c->maximum) position = c->maximum;
    // Also ends the loop when a handler or widget sends back the value just stored.
    if (position == c->position) return;
    c->position = position;
    refresh(c);
    raise(c->onChange);
}

// Labels and combo boxes show text but raise nothing for it.
void Forms_setText(FormControl* c, const std::string& text) {
    if (text == c->text) return;
    c->text = text;
    refresh(c);
    if (c->kind == FormEdit) raise(c->onChange);
}

// For changes made by code. An index of -1 clears the choice, though a combo box then keeps its
// last text, and an index out of range is ignored.
void Forms_setItemIndex(FormControl* c, int index) {
    if (index < -1 || index >= c->itemCount || index == c->itemIndex) return;
    c->itemIndex = index;
    if (c->kind == FormComboBox && index >= 0) c->text = c->items[index];
    refresh(c);
    if (c->kind == FormRadioGroup) raise(c->onChange);
}

// The operator's pick from a combo box. Unlike Forms_setItemIndex it raises onChange, and it does
// not accept -1.
void Forms_chooseItem(FormControl* c, int index) {
    if (index < 0 || index >= c->itemCount || index == c->itemIndex) return;
    c->itemIndex = index;
    c->text = c->items[index];
    refresh(c);
    raise(c->onChange);
}

void Forms_setChecked(FormControl* c, bool checked) {
    if (checked == c->checked) return;
    c->checked = checked;
    refresh(c);
    raise(c->onChange);
}

void Forms_setEnabled(FormControl* c, bool enabled) {
    if (enabled == c->enabled) return;
    c->enabled = enabled;
    refresh(c);
}

void Forms_setVisible(FormControl* c, bool visible) {
    if (visible == c->visible) return;
    c->visible = visible;
    refresh(c);
}

// A disabled control takes no clicks, as on screen.
void Forms_click(FormControl* c) {
    if (!c->enabled) return;
    // A check box is toggled through Forms_setChecked, which raises the change itself; raising it
    // here as well would run the handler twice.
    if (c->kind == FormCheckBox) Forms_setChecked(c, !c->checked);
    else raise(c->onChange);
}

void Forms_mouseUp(FormControl* c) { raise(c->onMouseUp); }

void Forms_enableTimer(FormTimer* timer, bool enabled) {
    if (enabled == timer->enabled) return;
    timer->enabled = enabled;
    // The flag is stored first, because the service reads it to decide between starting and
    // stopping.
    if (g_formsServices.timerChanged) g_formsServices.timerChanged(timer);
}

static void refreshForm(Form* form) {
    if (g_formsServices.refreshForm) g_formsServices.refreshForm(form);
}

void Forms_setCaption(Form* form, const std::string& caption) {
    form->caption = caption;
    refreshForm(form);
}

// ---- Showing forms

void Forms_show(Form* form) {
    // Read before the count goes up, so onActivate runs on the first showing only, and after the
    // window has been refreshed.
    const bool first = form->showCount == 0;
    form->shown = true;
    form->showCount += 1;
    refreshForm(form);
    if (first) raise(form->onActivate);
}

// With a toolkit attached, returns only after the form has closed, so the caller can read the
// results from its controls straight away.
void Forms_showModal(Form* form) {
    form->shown = true;
    form->showCount += 1;
    if (g_formsServices.showModal) g_formsServices.showModal(form);
    form->shown = false;
    // The main form is activated again so that it can take up what the closed form changed.
    if (s_forms.mainForm && s_forms.mainForm != form) raise(s_forms.mainForm->onActivate);
}

void Forms_hide(Form* form) {
    form->shown = false;
    refreshForm(form);
}

void Forms_beep() {
    if (g_formsServices.beep) g_formsServices.beep();
}

void Forms_flush() {
    if (g_formsServices.flush) g_formsServices.flush();
}

void Forms_quit() {
    // Noted before the service runs, so code that runs during the shutdown already sees the
    // request.
    s_forms.quitRequested = true;
    if (g_formsServices.quit) g_formsServices.quit();
}

bool Forms_quitRequested() { return s_forms.quitRequested; }
