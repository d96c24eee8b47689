// warningdlgm.cpp -- the warning dialog. Its controls are in s_warning;
// callers only show it through WarningDlg_showWarning.

#include "warningdlgm.h"

// One static dialog serves each warning: WarningDlg_create builds it once, then
// WarningDlg_showWarning swaps in the caption and message before showing it. The OK button's
// handler hides the form, which leaves its controls in place for the next warning.
struct WarningState {
    Form        form;
    FormControl Panel1;    // the frame filling the dialog
    FormControl Image1;    // the warning sign
    FormControl wn_text;   // the message
    FormControl btn_Ok;
    std::string imagePath;
};

static WarningState s_warning;

static void btn_OkClick() { Forms_hide(&s_warning.form); }

void WarningDlg_create(const std::string& imagePath) {
    WarningState& w = s_warning;
    w.form = Form{};
    w.imagePath = imagePath;
    w.form.name = "WarningDlg";
    w.form.caption = "Warning";
    w.form.width = 370;
    w.form.height = 149;
    w.form.minWidth = 378;
    w.form.minHeight = 176;
    w.form.left = w.form.top = -1;
    w.form.stayOnTop = true;
    w.Panel1 = Forms_control(FormGroupBox, "Panel1", "", -1, 0, 0, 370, 149);
    w.Image1 = Forms_control(FormPicture, "Image1", "", -1, 16, 25, 41, 40);
    // Points into w.imagePath rather than the caller's string, which may be gone after this call;
    // changing w.imagePath later could leave the pointer dangling.
    w.Image1.imagePath = w.imagePath.c_str();
    w.wn_text = Forms_control(FormLabel, "wn_text", "", -1, 80, 32, 280, 60);
    w.wn_text.text = "wn_text";
    w.btn_Ok = Forms_control(FormButton, "btn_Ok", "OK", -1, 153, 105, 89, 25);
    w.btn_Ok.onChange = btn_OkClick;
    w.btn_Ok.defaultButton = true;
    for (FormControl* c : {&w.Panel1, &w.Image1, &w.wn_text, &w.btn_Ok}) Forms_addControl(&w.form, c);
}

Form* WarningDlg_form() { return &s_warning.form; }

int WarningDlg_showWarning(const char* caption, const char* text, int modal) {
    // A null caption or text becomes an empty string, so nothing from the previous warning stays
    // visible.
    Forms_setCaption(&s_warning.form, caption ? caption : "");
    Forms_setText(&s_warning.wn_text, text ? text : "");
    // Both strings must be set before this point, because the modal call blocks until the dialog
    // closes.
    if (modal) Forms_showModal(&s_warning.form);
    else Forms_show(&s_warning.form);
    return 0;
}
