// informdlgm.cpp -- the information dialog. Its controls and its link are
// in s_inform.

#include "informdlgm.h"

#include "plat_launch.h"

#include <cstring>

struct InformState {
    Form        form;
    FormControl Panel1;
    FormControl Image1;    // the information sign
    FormControl ms_text;   // the message
    FormControl tf_lbl;    // the link, blue; hidden without one
    FormControl btn_Ok;
    bool        hasLink;
    std::string linkUrl;   // the address the link opens
    std::string linkText;  // the words the link shows
    std::string imagePath;
};

static InformState s_inform;

static void forgetLink() {
    s_inform.hasLink = false;
    s_inform.linkUrl.clear();
    s_inform.linkText.clear();
}

// The dialog's close, by "OK" or by its window: the link served its showing.
static void formClose() { forgetLink(); }

static void btn_OkClick() {
    Forms_hide(&s_inform.form);
    formClose();
}

static void tf_lblClicked() { InformDlg_tf_lblClick(); }

void InformDlg_create(const std::string& imagePath) {
    InformState& d = s_inform;
    d.form = Form{};
    d.imagePath = imagePath;
    d.form.name = "InformDlg";
    d.form.caption = "InformDlg";
    d.form.width = 384;
    d.form.height = 158;
    d.form.left = d.form.top = -1;
    d.form.onClose = formClose;
    d.Panel1 = Forms_control(FormGroupBox, "Panel1", "", -1, 0, 0, 384, 158);
    d.Image1 = Forms_control(FormPicture, "Image1", "", -1, 16, 25, 41, 40);
    d.Image1.imagePath = d.imagePath.c_str();
    d.ms_text = Forms_control(FormLabel, "ms_text", "", -1, 80, 32, 295, 40);
    d.ms_text.text = "ms_text";
    d.tf_lbl = Forms_control(FormButton, "tf_lbl", "", -1, 80, 72, 295, 20);
    d.tf_lbl.colour = 0x0000ff;
    d.tf_lbl.text = "tf_lbl";
    d.tf_lbl.onChange = tf_lblClicked;
    d.btn_Ok = Forms_control(FormButton, "btn_Ok", "OK", -1, 153, 115, 89, 25);
    d.btn_Ok.onChange = btn_OkClick;
    d.btn_Ok.defaultButton = true;
    for (FormControl* c : {&d.Panel1, &d.Image1, &d.ms_text, &d.tf_lbl, &d.btn_Ok}) Forms_addControl(&d.form, c);
    forgetLink();
}

Form* InformDlg_form() { return &s_inform.form; }

void InformDlg_setLink(const char* url, const char* text) {
    forgetLink();
    if (!url) return;
    s_inform.hasLink = true;
    s_inform.linkUrl = url;
    s_inform.linkText = text ? text : url;
}

bool InformDlg_hasLink() { return s_inform.hasLink; }

int InformDlg_showInform(const char* caption, const char* text, int modal) {
    InformState& d = s_inform;
    Forms_setCaption(&d.form, caption ? caption : "");
    Forms_setText(&d.ms_text, text ? text : "");
    if (d.hasLink) Forms_setText(&d.tf_lbl, d.linkText);
    Forms_setVisible(&d.tf_lbl, d.hasLink);
    Forms_beep();
    if (modal) {
        Forms_showModal(&d.form);
        formClose();
    } else {
        Forms_show(&d.form);
    }
    return 0;
}

// Only web addresses: the link must never run a program or open a file.
int InformDlg_tf_lblClick() {
    const std::string& url = s_inform.linkUrl;
    if (!s_inform.hasLink) return 0;
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return 0;
    return Plat_openDocument(url) > 0 ? 1 : 0;
}
