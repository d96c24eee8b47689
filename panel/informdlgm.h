// informdlgm.h -- the information dialog: a sign, a text, an optional
// link and "OK"; reused for every information of the panel.
//
// The dialog keeps its own copies of the link's address and words. A link
// serves one showing: closing the dialog forgets it.
#pragma once
#include "plat_forms.h"

void  InformDlg_create(const std::string& imagePath);
Form* InformDlg_form();
// The link of the next showing; a null url means none.
void  InformDlg_setLink(const char* url, const char* text);
bool  InformDlg_hasLink();
// Sets the caption and the text, shows the link when one is set, beeps,
// and shows the dialog (modal when `modal` is not 0). Always 0.
int   InformDlg_showInform(const char* caption, const char* text, int modal);
// The link's click: opens the address with the desktop's browser, only
// when it is an http or https address. 1 when it was handed on.
int   InformDlg_tf_lblClick();
