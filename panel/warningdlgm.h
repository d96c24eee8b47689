// warningdlgm.h -- the warning dialog: a sign, a text of one or more lines
// and "OK"; reused for every warning of the panel.
#pragma once
#include "plat_forms.h"

// Builds the dialog's form; imagePath is its sign (a missing file leaves
// the place empty).
void  WarningDlg_create(const std::string& imagePath);
Form* WarningDlg_form();
// Sets the caption and the text (a '\n' starts a new line) and shows the
// dialog, modal when `modal` is not 0 (the call returns once it closes).
// Always 0.
int   WarningDlg_showWarning(const char* caption, const char* text, int modal);
