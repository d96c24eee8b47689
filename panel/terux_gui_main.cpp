// terux_gui_main.cpp -- the control panel program: attach the command
// ring, build the four forms, show the splash, run the main form.

#include "informdlgm.h"
#include "plat.h"
#include "plat_forms.h"
#include "plat_launch.h"
#include "rcontrol.h"
#include "senders.h"
#include "terux_main.h"
#include "terux_splash.h"
#include "warningdlgm.h"

#include <cstdio>

static void reapChildren() { Plat_reapChildren(); }

int main(int argc, char** argv) {
    (void)argc;
    if (!RControl_openDefault(RControlClient)) {
        printf("Warning: cannot connect to RControl shared memory!\n");
        return -1;
    }
    RControl_setClientPresent(1);
    if (!FormsUi_open()) return 1;

    // The pictures come with the program, whatever TERUX_DIR says.
    const std::string programDir = Plat_programDir(argv[0]);
    const std::string pictures = programDir + "/Data/Panel/";
    MainForm_create(programDir);
    SplashForm_create(pictures + "splash.png");
    WarningDlg_create(pictures + "warning.png");
    InformDlg_create(pictures + "inform.png");
    for (Form* f : {MainForm_form(), SplashForm_form(), WarningDlg_form(), InformDlg_form()}) FormsUi_build(f);
    Forms_setMainForm(MainForm_form());

    Forms_show(SplashForm_form());
    Forms_flush();
    g_platClock.sleepMs(2000);
    Forms_show(MainForm_form());
    FormsUi_atIdle(MainForm_appIdle);
    FormsUi_every(500, reapChildren);
    FormsUi_run();
    return 0;
}
