// terux_main.h -- the control panel's main form: its four pages
// ("Controls", "Modes", "Layers", "Demos"), its menu, the engine it starts
// and stops, and the version check.
//
// MainForm_create builds the form as data (plat_forms.h); every handler
// reads its control and posts through the senders, so the whole form runs
// headless over a ring as well as on screen. Controls, menu items and the
// offset timer are found by their names for the tests and the toolkit.
#pragma once
#include "plat_forms.h"

#include <string>

constexpr double kPanelVersion = 4.3;   // with kPanelBuild (terux_splash.h): the caption and the version check

// ---- The form
// programDir is the folder the running panel lies in: the install
// directory when TERUX_DIR is unset.
void          MainForm_create(const std::string& programDir);
Form*         MainForm_form();
FormControl*  MainForm_control(const char* name);   // null when unknown
FormMenuItem* MainForm_menuItem(const char* name);
FormTimer*    MainForm_offsetTimer();

// ---- Application events
void MainForm_appIdle();      // the first idle moment: the splash goes, the caption is set
void MainForm_onActivate();   // reads default.db
void MainForm_formClose();    // writes default.db

// ---- What the panel knows
// TERUX_DIR, else the program's folder; looked up at every use.
std::string        MainForm_installDir();
const std::string& MainForm_engineExePath();
int                MainForm_demoRunning();
int                MainForm_enginePid();   // the engine this panel started, 0 when none

// ---- Version check
enum VersionVerdict {
    VersionCheckFailed = 0,   // no reply, an error status, or a reply not of the form
    VersionUpToDate,
    VersionNewVersion,
    VersionNewUpdate,
    VersionNothingToSay,
};
// Judges a reply: a token of at most 7 characters that reads as a number,
// blanks or line ends, then an integer ending at a blank, a line end or the
// end; what follows is not read. At most the first 99 bytes count.
VersionVerdict MainForm_judgeVersionReply(const std::string& reply);

// The hosts and the address of the version check and the web page, from
// TERUX_WEB_HOST, TERUX_DOWNLOAD_HOST, TERUX_SALES_EMAIL and
// TERUX_HTTP_TIMEOUT_MS, each with a neutral default.
struct PanelSettings {
    std::string webHost;
    std::string downloadHost;   // host[:port] of the version file
    std::string salesEmail;
    int         httpTimeoutMs;  // the whole request
};
PanelSettings MainForm_settings();
