// terux_splash.cpp -- the splash form; its state is s_splash.

#include "terux_splash.h"

#include <cstdio>

// Keeps the splash window in one static state, with the form and its controls linked by pointers
// into that state. SplashForm_create has to run first; activation then fills in the build label,
// and closing hides the form and clears the exists flag.
struct SplashState {
    Form        form;
    FormControl splashBmp;   // the picture filling the form
    FormControl lb_build;    // "build 1" over the picture
    std::string imagePath;
    bool        exists;      // until SplashForm_close
};

static SplashState s_splash;

void SplashForm_create(const std::string& imagePath) {
    SplashState& s = s_splash;
    s.form = Form{};
    s.imagePath = imagePath;
    s.form.name = "SplashForm";
    s.form.caption = "SplashForm";
    s.form.width = 536;
    s.form.height = 337;
    s.form.left = s.form.top = -1;
    s.form.borderless = true;
    s.form.onActivate = SplashForm_FormActivate;
    s.splashBmp = Forms_control(FormPicture, "splashBmp", "", -1, 0, 0, 536, 337);
    // This is a raw pointer into s.imagePath, so that string must stay unchanged while the picture
    // uses it.
    s.splashBmp.imagePath = s.imagePath.c_str();
    s.lb_build = Forms_control(FormLabel, "lb_build", "", -1, 436, 145, 90, 20);
    s.lb_build.text = " Build 1";
    s.lb_build.colour = 0x808080;
    s.lb_build.bold = true;
    for (FormControl* c : {&s.splashBmp, &s.lb_build}) Forms_addControl(&s.form, c);
    s.exists = true;
}

Form* SplashForm_form() { return &s_splash.form; }

void SplashForm_FormActivate() {
    char text[32];
    // With kPanelBuild at 1, the initial " Build 1" becomes "build 1".
    snprintf(text, sizeof text, "build %d", kPanelBuild);
    Forms_setText(&s_splash.lb_build, text);
}

void SplashForm_close() {
    // Repeated calls, or one before creation, do nothing, since static storage starts exists as
    // false.
    if (!s_splash.exists) return;
    Forms_hide(&s_splash.form);
    s_splash.exists = false;
}

bool SplashForm_exists() { return s_splash.exists; }
