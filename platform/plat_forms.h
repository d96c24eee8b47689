// plat_forms.h -- the control panel's forms: windows of controls kept as
// plain data, with the event rules the panel's handlers rely on, and the
// toolkit (FLTK, in fltk_forms.cpp) that shows them.
//
// A form owns nothing: its controls, menu and timers are the caller's
// structs, registered once with Forms_add*. Handlers read a control's
// fields and change it only through the Forms_set* calls below, which keep
// these rules whether the change comes from the operator or from code:
//   - a track bar, an edit or a check box raises its change event when its
//     value changes, and not when it is set to the value it holds;
//   - a radio group raises its click only on a change of selection;
//   - a combo box raises its change only on the operator's choice
//     (Forms_chooseItem), never when code sets its item;
//   - a button raises its click on every press.
// Without a toolkit (the headless tests) the same calls work on the data
// alone; modal shows return at once and file dialogs answer "cancel"
// unless a test installs its own through g_formsServices.
#pragma once
#include <string>

enum FormKind {
    FormLabel = 0,
    FormButton,
    FormTrackBar,
    FormEdit,
    FormCheckBox,
    FormRadioGroup,
    FormComboBox,
    FormGroupBox,    // a framed caption around other controls; no events
    FormPicture,     // an image file drawn in the control's box
};

typedef void (*FormEvent)();

constexpr int kFormMaxItems = 4;          // the largest radio group or combo has four
constexpr int kFormMaxControls = 256;     // the main form has about 200
constexpr int kFormMaxMenuItems = 16;
constexpr int kFormMaxTimers = 4;
constexpr int kFormMaxPages = 4;

struct FormControl {
    // Design: set once before the form is built.
    FormKind    kind;
    const char* name;                  // the control's name, for look-ups and tests
    const char* caption;               // label, button, check box, group or radio caption
    int         page;                  // tab sheet 0..3, or -1 for a form without pages
    int         x, y, w, h;            // pixels within the page (or the form)
    int         minimum, maximum;      // track bars
    const char* items[kFormMaxItems];  // radio groups and combo boxes
    int         itemCount;
    const char* hint;                  // tooltip, or null
    const char* imagePath;             // FormPicture: an image file, or null
    bool        readOnly;              // edits
    unsigned    colour;                // 0xRRGGBB of the text, 0 for the default
    bool        bold;                  // the text in bold
    bool        defaultButton;         // buttons: Enter presses it
    FormEvent   onChange;              // change or click, by the rules above
    FormEvent   onMouseUp;             // track bars: button released over it
    // State.
    int         position;              // track bars, clamped to minimum..maximum
    int         itemIndex;             // radio groups and combo boxes; -1 no item
    bool        checked;               // check boxes
    bool        enabled;
    bool        visible;
    std::string text;                  // edits, labels, a combo box's shown text
    void*       widget;                // the toolkit's widget, null when headless
};

struct FormMenuItem {
    const char* name;
    const char* menu;       // the menu bar entry it belongs to ("File")
    const char* caption;    // its line; null for a separator
    FormEvent   onClick;
};

struct FormTimer {
    const char* name;
    int         intervalMs;
    bool        enabled;    // change it through Forms_enableTimer
    FormEvent   onTimer;
};

struct Form {
    const char*   name;
    std::string   caption;
    int           width, height;        // client area in pixels
    int           minWidth, minHeight;  // 0: not resizable
    int           left, top;            // -1: centred on the screen
    bool          borderless;
    bool          stayOnTop;
    const char*   pages[kFormMaxPages]; // tab captions, in tab order
    int           pageCount;
    int           activePage;
    FormControl*  controls[kFormMaxControls];
    int           controlCount;
    FormMenuItem* menu[kFormMaxMenuItems];
    int           menuCount;
    FormTimer*    timers[kFormMaxTimers];
    int           timerCount;
    FormEvent     onActivate;           // first show, and again after a modal dialog closes
    FormEvent     onClose;              // the window was closed by the operator
    bool          shown;                // between Forms_show* and Forms_hide
    int           showCount;            // times shown, modal or not
    void*         window;               // the toolkit's window, null when headless
};

// ---- Building a form
// A control of that kind and place: enabled, visible, no item chosen,
// everything else zero or empty.
FormControl Forms_control(FormKind kind, const char* name, const char* caption, int page, int x, int y, int w, int h);
// Each returns false and changes nothing when the form is full.
bool Forms_addControl(Form* form, FormControl* control);
bool Forms_addMenuItem(Form* form, FormMenuItem* item);
bool Forms_addTimer(Form* form, FormTimer* timer);
FormControl* Forms_find(Form* form, const char* name);   // null when unknown

// ---- Changing controls (the rules in the file head)
void Forms_setPosition(FormControl* c, int position);   // clamped to its range
void Forms_setText(FormControl* c, const std::string& text);
void Forms_setItemIndex(FormControl* c, int index);     // -1..itemCount-1, else ignored
void Forms_chooseItem(FormControl* c, int index);       // the operator's choice
void Forms_setChecked(FormControl* c, bool checked);
void Forms_setEnabled(FormControl* c, bool enabled);
void Forms_setVisible(FormControl* c, bool visible);
void Forms_click(FormControl* c);                       // a button press, or a radio/check toggle by hand
void Forms_mouseUp(FormControl* c);
void Forms_enableTimer(FormTimer* timer, bool enabled);
void Forms_setCaption(Form* form, const std::string& caption);

// ---- Showing forms
// The application's main form: it is activated again whenever a modal form
// closes, as the main window is when its dialog goes away.
void Forms_setMainForm(Form* form);
void Forms_show(Form* form);        // modeless; raises onActivate on the first show
// Returns when the form is hidden (headless: at once), then activates the main form.
void Forms_showModal(Form* form);
void Forms_hide(Form* form);
void Forms_beep();
// Ends the application: the toolkit's loop returns without raising any
// form's onClose. Headless it only notes the request.
void Forms_quit();
bool Forms_quitRequested();
// Paints what is pending now (a splash before a long wait).
void Forms_flush();

// What the toolkit (or a test) supplies; every slot may be null.
struct FormsServices {
    // The open-file dialog: true and *path set when the operator confirms.
    // filter is "Description|*.a;*.b".
    bool (*chooseFile)(const char* title, const char* folder, const char* filter, std::string* path);
    void (*showModal)(Form* form);      // returns when the form is hidden
    void (*refresh)(FormControl* c);    // the control's state changed by code
    void (*refreshForm)(Form* form);    // caption, page, shown or hidden
    void (*timerChanged)(FormTimer* t);
    void (*beep)();
    void (*flush)();
    void (*quit)();
};
extern FormsServices g_formsServices;

// ---- The FLTK toolkit (fltk_forms.cpp)
// Opens the display and installs the toolkit's services; false (one line
// on stderr) when there is no display.
bool FormsUi_open();
// Makes the window and widgets of a form; call once after its controls are added.
void FormsUi_build(Form* form);
// Runs the event loop until Forms_quit or the last window closes.
void FormsUi_run();
// Calls `fn` once, at the first moment the loop has nothing else to do.
void FormsUi_atIdle(FormEvent fn);
// Calls `fn` every intervalMs while the loop runs (a periodic chore such as
// reaping children); not a form timer.
void FormsUi_every(int intervalMs, FormEvent fn);
