// terux_splash.h -- the splash form shown while the panel starts: the
// panel's picture and its build label.
#pragma once
#include "plat_forms.h"

constexpr int kPanelBuild = 1;   // the build shown here, in the caption and compared by the version check

void  SplashForm_create(const std::string& imagePath);
Form* SplashForm_form();
// The splash's activation: writes "build 1" into its label.
void  SplashForm_FormActivate();
// Once the main form runs, the splash is closed for good.
void  SplashForm_close();
bool  SplashForm_exists();
