// terux_main.cpp -- the main form of the control panel.
//
// The form is data (plat_forms.h): s_ui holds every control, menu item and
// the offset timer, s_main what the panel knows (the engine path, whether
// it has started or adopted an engine, the engine process it started).
// Each handler reads its control, converts the value and posts through the
// senders; none looks at a sender's result.
//
// Sections: State, Texts and numbers, Paths and launches, Engine start and
// stop, Controls page, Modes page, Layers page, Demos page, Menu, Version
// check, Building the form, Form events.

#include "terux_main.h"

#include "informdlgm.h"
#include "num.h"
#include "plat.h"
#include "plat_fs.h"
#include "plat_http.h"
#include "plat_launch.h"
#include "rcontrol.h"
#include "senders.h"
#include "terux_splash.h"
#include "util.h"
#include "warningdlgm.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- State

constexpr double kDegToRad = 0.017453292519943295;
// One less than the slot's text size leaves room for the terminating zero. pathFits compares
// against this constant, while its message spells the limit out as 99, so the two have to change
// together.
constexpr int kSlotTextMax = kRControlTextSize - 1;   // a path longer than this does not fit a slot
// Also the pause in onoffClick after an engine was started or adopted, so a new value here changes
// both the stop and the start.
constexpr int kStopWaitMs = 300;                      // after asking an engine to stop
// Counted in sleeps of kPollMs, not read from a clock: 5000 / 20 gives at most 250 polls, and the
// time spent in the checks comes on top.
constexpr int kOwnEngineEndMs = 5000;                 // at most, for our own engine to end after "Stop"
constexpr int kEngineUpMs = 10000;                    // at most, for a started engine to say it runs
// The step of both waiting loops. It has to stay above 0, because each loop adds it to its count
// and ends on that count when the awaited change never comes.
constexpr int kPollMs = 20;

// demoRunning and enginePid are independent. An adopted engine sets demoRunning to 1 without
// giving a pid, so code that waits for a process must test enginePid and not demoRunning.
struct MainState {
    std::string programDir;      // the install directory when TERUX_DIR is unset
    // Loaded by MainForm_onActivate, replaced by MM_DefaultClick and written back by
    // writeDefaultDb. It stays empty from MainForm_create until the first activation.
    std::string engineExePath;   // what "On/Off" starts; from default.db
    // It does not follow an engine that ends by itself: the value stays 1 until a click handler
    // looks, which is why onoffClick tests ownEngineEnded before it trusts the 1.
    int         demoRunning;     // 1 once an engine was started or adopted
    // Set by startEngine on success and cleared by stopEngine once the process is seen to have
    // ended. The scene clients that clientDemo launches are not recorded here.
    int         enginePid;       // the engine process this panel started, 0 when none
};

static MainState s_main;

// Every control of the form, by page, named as on the form.
struct MainUi {
    Form form;
    // Controls page
    FormControl onoff, bt_refresh, bt_rotOff;
    FormControl TB_Rotation, tf_TBRotation, TB_Scale, tf_TBScale, TB_Speed, tf_TBSpeed;
    FormControl TB_Aperture, tf_TBAperture, TB_BeamOffset, tf_TBBeamOffset;
    FormControl TB_Decay, tf_TBDecay, TB_Noise, tf_TBNoise, TB_Contrast, tf_TBContrast;
    FormControl TB_GridContrast, tf_TBGridContrast, tb_htrack_time, tf_tb_htrack_time;
    FormControl TB_RadialDensity, tf_TB_RadialDensity, TB_GridDensity, tf_TB_GridDensity;
    FormControl TB_Accuracy, tf_Accuracy, TB_dB_mean, tf_dB_mean, TB_dB_range, tf_dB_range;
    FormControl RGradar, Scan, Rotation, Decay, Grid, Radial, Labels, Incrust, RGwiper;
    FormControl CRing, ARing, noise, htrack;
    // Modes page
    FormControl gb_runtime, cb_rtmode, tf_rev_speed, lb_revm, lb_freq1, tf_freq, lb_freq2;
    FormControl bt_rt_reset, bt_rt_update, sb_echomag, lb_echomag_val;
    FormControl gb_armode, arwinpos, arwinsize, TB_power, tf_power;
    FormControl gb_winoffset, TBOffsetX, tf_centerDx, TBOffsetY, tf_centerDy, WinOffsetReset;
    FormControl gb_options, cb_smooth, cb_showInfos, BaseColor, EchoDraw;
    FormControl gb_coords, cb_coords, cb_llxyConv, Terrain;
    FormControl gb_radarpos, tb_posOffX, tb_posOffY, bt_offsetReset, cb_radPosType;
    FormControl tf_radPosX, tf_radPosY, bt_radPosEnter, st_radarRange, lb_100km;
    FormControl Colorize, gb_losacc, tb_LOSacc;
    // Layers page
    FormControl gb_shore, bt_shoreOpen, bt_shoreClean, tf_shoreFile, cb_shoreDisplay, tb_shoreAcc;
    FormControl gb_arcinf, bt_arcinfOpen, bt_arcinfClean, tf_arcinfFile, cb_arcinfDisplay;
    FormControl gb_dted, bt_dtedLoad, bt_dtedClean, tf_dtedFile, cb_dtedDisplay, cb_dtedProcess;
    FormControl gb_nav, bt_navLoad, bt_navClean, tf_navFile, cb_navDisplay;
    FormControl gb_gr, bt_grLoad, bt_grClean, tf_grFile, cb_grDisplay;
    // The two angle fields can be typed, but tf_TBBeamOffsetChange also overwrites them when the
    // beam offset and aperture fields both hold readable numbers.
    FormControl tf_gr_min_agl, tf_gr_max_agl, tf_gr_min_dist, tf_gr_max_dist, tf_gr_sdw_min, tf_gr_sdw_max;
    FormControl bt_rgMakeLib, bt_rgExtract, bt_rgShadow;
    FormControl gb_opf, bt_opfLoad, bt_opfClean, tf_opfFile, cb_opfDisplay;
    FormControl gb_svg, bt_svgLoad, bt_svgClean, tf_svgFile, cb_svgDisplay;
    // Demos page
    FormControl gb_demoAIF, bt_demoAIF_ON, Button2, gb_demoLX, bt_demoLX_ON, bt_demoOFF;
    // sButton2, like Button2 and Button3 on the neighbouring lines, is the OFF button of its
    // group. buildDemosPage connects all six OFF buttons to bt_demoOFFClick.
    FormControl gb_demoBT, bt_demoBeamTrace_on, sButton2, gb_demoDTED, bt_demoDTED_ON, bt_demoOFF2;
    FormControl gb_demoCoast, bt_demoCoast_ON, bt_demoOFF3, gb_harbor, bt_harborDemo_ON, Button3;
    // Menu and timer
    FormMenuItem MM_Default, MM_Sep1, MM_Exit, MM_UserManual, References1, MM_Sep2;
    FormMenuItem MM_CheckUpdate, MM_website;
    FormTimer OffsetTimer;
};

// The handlers take no arguments, so they reach their controls through this one object. The form
// works with the addresses of these members, so the object must outlive the form and must not be
// copied or moved once it is built.
static MainUi s_ui;

// ---- Texts and numbers

static std::string format(const char* fmt, double v) {
    // The format must take exactly one double. A longer result is cut to 63 characters by snprintf
    // instead of running over the buffer.
    char buf[64];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

static std::string formatInt(int v) {
    // The longest 32-bit value, -2147483648, needs 11 characters and the terminating zero, so 16
    // bytes are enough.
    char buf[16];
    snprintf(buf, sizeof buf, "%d", v);
    return buf;
}

// The shortest plain decimal that reads back as the same float, so a field
// shows exactly the value computed ("-170", "0.1").
static std::string shortestFloat(float v) {
    char buf[64];
    if (!(std::fabs(v) < 1e15f)) {
        // The negated comparison above also sends NaN here, since every comparison with NaN is
        // false. Nine significant digits are enough for any finite float to read back unchanged.
        snprintf(buf, sizeof buf, "%.9g", (double)v);
        return buf;
    }
    // Tries more decimals until the text matches. For 0.25 the texts are "0", then "0.2", then
    // "0.25", which reads back equal and ends the loop. A value too small for 15 decimals leaves
    // with the 15-decimal text.
    for (int decimals = 0; decimals <= 15; decimals++) {
        snprintf(buf, sizeof buf, "%.*f", decimals, (double)v);
        // The text is read back as a float, not a double: 0.1f widened to double is
        // 0.10000000149..., which the double read from "0.1" would not equal.
        if (strtof(buf, nullptr) == v) break;
    }
    return buf;
}

// Keeps out words and forms that strtod would accept, such as "inf", "nan" and "0x10". An empty
// text passes this test; readNumber refuses it afterwards because strtod consumes nothing.
static bool onlyNumberCharacters(const std::string& text) {
    return text.find_first_not_of("0123456789+-.eE \t") == std::string::npos;
}

// A complete decimal number that is finite also as a float (it is posted as
// one), blanks around it allowed. A half-typed text ("4-", "1e", "") is not
// a number yet and posts nothing.
static bool readNumber(const std::string& text, double* value) {
    if (!onlyNumberCharacters(text)) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number look bad.
    errno = 0;
    const double v = strtod(start, &end);
    // Three refusals: no digits read, out of range for a double, and out of range for a float.
    // "1e39" is a finite double but no finite float, so it stops here.
    if (end == start || errno == ERANGE || !std::isfinite((float)v)) return false;
    while (*end == ' ' || *end == '\t') end++;
    // Whatever is left after the blanks refuses the text: "4-" stops at the minus and "1.5 2" at
    // the 2. *value is written only on success, so a caller may use it only after a true result.
    if (*end != '\0') return false;
    *value = v;
    return true;
}

// A complete integer, clamped to 32 bits.
static bool readInteger(const std::string& text, int* value) {
    // Without the point and the letter e in the set, "1.5" and "1e3" are refused as a whole rather
    // than read as 1.
    if (text.find_first_not_of("0123456789+- \t") != std::string::npos) return false;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll(start, &end, 10);
    if (end == start) return false;
    while (*end == ' ' || *end == '\t') end++;
    if (*end != '\0') return false;
    // strtoll itself stops at the limits of long long on overflow, so even a text of 30 digits
    // arrives here as a large value and is clamped to INT_MAX or INT_MIN.
    if (v > INT_MAX) *value = INT_MAX;
    else if (v < INT_MIN) *value = INT_MIN;
    else *value = (int)v;
    return true;
}

// A C reading of the leading number, 0 when there is none or it is not finite.
static double leadingNumber(const std::string& text) {
    // Unlike readNumber this refuses nothing: "12 km" gives 12 and "abc" gives 0. strtod also
    // accepts "inf" and "nan", which the next line turns into 0.
    const double v = strtod(text.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// The same, as the float it is posted as (0 when it does not fit one).
static float leadingFloat(const std::string& text) {
    // A second check is needed after the narrowing, because "1e39" is finite as a double and
    // passes leadingNumber; it becomes 0 here.
    const float v = (float)leadingNumber(text);
    return std::isfinite(v) ? v : 0.0f;
}

// ---- Paths and launches

std::string MainForm_installDir() {
    // The order is TERUX_DIR, then the directory given to MainForm_create, then ".". An empty
    // variable counts as unset. The environment is read on each call, so nothing is cached.
    const char* dir = getenv("TERUX_DIR");
    if (dir && *dir) return dir;
    return s_main.programDir.empty() ? std::string(".") : s_main.programDir;
}

// installDir + a Windows-style rest ("\\Data\\Coast"), as this system finds it.
static std::string installPath(const char* rest) {
    // The two parts are joined as they are, so rest must begin with its own separator: "." and
    // "\\default.db" give ".\default.db", which is then resolved.
    return Plat_resolvePath((MainForm_installDir() + rest).c_str());
}

static void warn(const char* caption, const std::string& text) {
    WarningDlg_showWarning(caption, text.c_str(), 1);
}

// Starts a program of the package (or the engine path); a warning when it
// cannot be started. The pid, or -1.
static int launch(const std::string& program) {
    // Resolved here because the demo callers pass the install directory joined to a Windows-style
    // rest. The warning shows the resolved path, the one that was really tried.
    const std::string path = Plat_resolvePath(program.c_str());
    const int pid = g_platLauncher.spawn({path});
    // A pid of 0 is a failure too, since 0 means "no engine" in s_main.enginePid.
    if (pid <= 0) {
        warn("Launch", "Cannot start " + path + "\n" + strerror(errno));
        return -1;
    }
    return pid;
}

// A load command carries its path in a slot text of 99 characters; a
// longer path would reach the engine cut, so it is refused here.
static bool pathFits(const std::string& path) {
    // The size excludes the terminating zero: 99 characters pass and 100 are refused. Callers test
    // this before they show or post the path.
    if ((int)path.size() <= kSlotTextMax) return true;
    warn("Path too long", "The path\n" + path + "\nhas more than 99 characters and was not loaded.");
    return false;
}

// ---- Engine start and stop

static bool ownEngineEnded() {
    // With a pid of 0 this is false, so an adopted engine never counts as ended; for such an
    // engine the running word is all the panel has to go by.
    return s_main.enginePid > 0 && !g_platLauncher.running(s_main.enginePid);
}

// No engine runs: no ring, its running word is 0, or the engine this panel
// started has ended (an engine closed from its own window leaves the word at 1).
static bool noEngineRuns() {
    if (!RControl_header() || RControl_engineRunning() == 0) return true;
    // A running word of 1 with no pid of our own gives false here, and the callers then adopt that
    // engine instead of starting a second one.
    return ownEngineEnded();
}

// Starts an engine program. The running word is cleared first: no engine
// runs, so a stale 1 must not pass for the new engine's start.
static bool startEngine(const std::string& program) {
    // Call this only after noEngineRuns has returned true. Setting the word to 0 is also how
    // stopEngine asks an engine to end, so a live engine would be told to stop.
    RControl_setEngineRunning(0);
    const int pid = launch(program);
    if (pid <= 0) return false;
    // The pid is stored only after a successful launch. On failure the earlier value stays and the
    // running word remains 0, so noEngineRuns still answers true.
    s_main.enginePid = pid;
    return true;
}

// After the wait a started engine gets, it must also say it runs before a
// load command is posted: an engine attaching later would drop it.
static void waitEngineUp() {
    // Gives up without a report: after 500 polls of 20 ms the caller goes on and posts anyway. The
    // return does not tell whether the engine came up, ended or ran out of time.
    for (int waited = 0; waited < kEngineUpMs; waited += kPollMs) {
        // Testing for an ended process as well saves the full ten seconds when the engine quits
        // during its start.
        if (RControl_engineRunning() == 1 || ownEngineEnded()) return;
        g_platClock.sleepMs(kPollMs);
    }
}

static void stopEngine() {
    // Clearing the word is the request to end, so it must come before the waits; no process is
    // killed here.
    RControl_setEngineRunning(0);
    g_platClock.sleepMs(kStopWaitMs);
    // Only an engine with a known pid is waited for, so an adopted one gets just the first 300 ms.
    // With our own engine the sleeps add up to 5300 ms at most, during which the calling handler
    // does not return.
    for (int waited = 0; s_main.enginePid > 0 && waited < kOwnEngineEndMs; waited += kPollMs) {
        if (!g_platLauncher.running(s_main.enginePid)) break;
        g_platClock.sleepMs(kPollMs);
    }
    // A process that outlasts the wait keeps its pid, so ownEngineEnded can still notice its end
    // later.
    if (ownEngineEnded()) s_main.enginePid = 0;
    s_main.demoRunning = 0;
}

static void onoffClick() {
    if (s_main.demoRunning == 1 && ownEngineEnded())
        s_main.demoRunning = 0;   // our engine is gone: this click starts a new one
    // The button is a toggle on demoRunning: 1 stops the engine and returns, 0 starts or adopts
    // one below.
    if (s_main.demoRunning == 1) {
        stopEngine();
        Forms_setText(&s_ui.tf_shoreFile, "");
        Forms_setText(&s_ui.tf_arcinfFile, "");
        Forms_setText(&s_ui.tf_dtedFile, "");
        return;
    }
    // With an engine already running, the first test is false and nothing is launched: the click
    // adopts it. A failed start returns with demoRunning still 0, and launch has already shown the
    // warning.
    if (noEngineRuns() && !startEngine(s_main.engineExePath)) return;
    g_platClock.sleepMs(kStopWaitMs);
    s_main.demoRunning = 1;
}

static void bt_refreshClick() {}

// ---- Controls page

static void TB_RotationChange() {
    const int p = s_ui.TB_Rotation.position;
    send_Runtime_setRotationOffset((float)p);
    Forms_setText(&s_ui.tf_TBRotation, formatInt(p));
}

static void TB_ScaleChange() {
    const int p = s_ui.TB_Scale.position;
    // The two halves of the bar have different slopes that meet at 1.0. Position -100 gives (-95 +
    // 100) / 100 = 0.05, -50 gives 0.525 and 100 gives 3.0, so the scale never reaches 0 within
    // the bar's range.
    const double factor = p < 0 ? (0.95 * p + 100) / 100 : p > 0 ? (2.0 * p + 100) / 100 : 1.0;
    const float f = (float)factor;
    send_Radar_changeScale(f);
    Forms_setText(&s_ui.tf_TBScale, format("%.2f", f));
}

static void TB_SpeedChange() {
    send_Runtime_setRotationSpeed(s_ui.TB_Speed.position);
    Forms_setText(&s_ui.tf_TBSpeed, formatInt(s_ui.TB_Speed.position));
}

static void postAperture(double degrees) {
    // The sector is symmetric about the beam, and degrees is its half-width: 90 posts about
    // -1.5708 and +1.5708 radians. The bar and the typed field both come through here.
    send_Wiper_setAperture((float)(-degrees * kDegToRad), (float)(degrees * kDegToRad));
}

static void TB_ApertureChange() {
    // The bar runs backwards: position 0 is a half-width of 180 degrees, the full circle, and
    // position 180 is 0. The typed field takes the angle itself and needs no such reversal.
    const int a = 180 - s_ui.TB_Aperture.position;
    postAperture(a);
    Forms_setText(&s_ui.tf_TBAperture, format("%.1f", a));
}

static void TB_BeamOffsetChange() {
    const int p = s_ui.TB_BeamOffset.position;
    // Degrees are shown and radians are posted: position 90 appears as "90" and goes out as about
    // 1.5708.
    send_Wiper_setBeamOffset((float)(p * kDegToRad));
    Forms_setText(&s_ui.tf_TBBeamOffset, formatInt(p));
}

static void TB_DecayChange() {
    // Half steps: the bar's range 2 to 60 becomes 1.0 to 30.0, and its start position 20 stands
    // for 10.0.
    const float v = (float)(0.5 * s_ui.TB_Decay.position);
    send_Radar_setDecay(v);
    Forms_setText(&s_ui.tf_TBDecay, format("%.1f", v));
}

static void TB_NoiseChange() {
    // The engine gets ten times the shown number, so position 20 shows "20" and posts 200.
    // noiseClick repeats this factor when it turns the noise on, and the two must agree.
    send_Runtime_setNoise((float)(10.0 * s_ui.TB_Noise.position));
    Forms_setText(&s_ui.tf_TBNoise, formatInt(s_ui.TB_Noise.position));
}

static void TB_ContrastChange() {
    // Tenths: the bar's 0 to 30 becomes 0.0 to 3.0, with 1.0 at the start position 10. The grid
    // brightness below uses the same factor and range.
    const float v = (float)(0.1 * s_ui.TB_Contrast.position);
    send_Runtime_setContrast(v);
    Forms_setText(&s_ui.tf_TBContrast, format("%.1f", v));
}

static void TB_GridContrastChange() {
    const float v = (float)(0.1 * s_ui.TB_GridContrast.position);
    send_Runtime_setGridContrast(v);
    Forms_setText(&s_ui.tf_TBGridContrast, format("%.1f", v));
}

// Integer bars post their position and show it.
static void postShown(int (*sender)(int), FormControl* bar, FormControl* label) {
    sender(bar->position);
    Forms_setText(label, formatInt(bar->position));
}

static void tb_htrack_timeChange() { postShown(send_Runtime_setHTrackDuration, &s_ui.tb_htrack_time, &s_ui.tf_tb_htrack_time); }
static void TB_RadialDensityChange() { postShown(send_Radial_setNbLines, &s_ui.TB_RadialDensity, &s_ui.tf_TB_RadialDensity); }
static void TB_GridDensityChange() { postShown(send_CGrid_setNbRings, &s_ui.TB_GridDensity, &s_ui.tf_TB_GridDensity); }
static void TB_AccuracyChange() { postShown(send_Runtime_setAccuracy, &s_ui.TB_Accuracy, &s_ui.tf_Accuracy); }

static void TB_dB_meanChange() {
    // Maps -100..100 onto 0.0..1.0, with 0.5 at the centre. One step is 0.005, finer than the two
    // decimals shown, so neighbouring positions can show the same text while different values are
    // posted.
    const float v = (float)((s_ui.TB_dB_mean.position + 100) * 0.005);
    send_RangeGateDb_mean_dB(v);
    Forms_setText(&s_ui.tf_dB_mean, format("%.2f", v));
}

static void TB_dB_rangeChange() {
    // The same mapping as the mean: position 50 gives 150 * 0.005 = 0.75.
    const float v = (float)((s_ui.TB_dB_range.position + 100) * 0.005);
    send_RangeGateDb_range_dB(v);
    Forms_setText(&s_ui.tf_dB_range, format("%.2f", v));
}

// Serves as the mouse-up handler of several bars, so a drag posts its values as it goes and the
// rebuild once on release. Handlers that call it directly do so last, after posting the setting.
static void rebuildAll() { send_DtedDb_rebuildAll(); }

static void tf_TBRotationChange() {
    double v;
    // A typed value may have a fraction and may lie outside the bar's range. The bar keeps its
    // position.
    if (readNumber(s_ui.tf_TBRotation.text, &v)) send_Runtime_setRotationOffset((float)v);
}

static void tf_TBScaleChange() {
    double v;
    // Zero and negative factors are dropped in silence, and so is half-typed text; the last posted
    // scale then stays in force.
    if (readNumber(s_ui.tf_TBScale.text, &v) && v > 0) send_Radar_changeScale((float)v);
}

static void tf_TBApertureChange() {
    double v;
    if (readNumber(s_ui.tf_TBAperture.text, &v)) postAperture(v);
}

// The range-gate extraction's angle window follows the beam sector, in
// degrees: beam offset - aperture .. beam offset + aperture.
static void tf_TBBeamOffsetChange() {
    double b, a;
    if (!readNumber(s_ui.tf_TBBeamOffset.text, &b)) return;
    send_Wiper_setBeamOffset((float)(b * kDegToRad));
    // The beam offset has already been posted by now. An unreadable aperture only leaves the two
    // angle fields as they were.
    if (!readNumber(s_ui.tf_TBAperture.text, &a)) return;
    // Both numbers go through float first, the type the wiper commands use. Offset 10 with
    // aperture 180 then fills the fields with "-170" and "190"; the sums are not wrapped to a half
    // circle.
    const double fb = (float)b, fa = (float)a;
    Forms_setText(&s_ui.tf_gr_min_agl, shortestFloat((float)(fb - fa)));
    Forms_setText(&s_ui.tf_gr_max_agl, shortestFloat((float)(fb + fa)));
}

static void bt_rotOffClick() {
    send_Runtime_setRotationOffset(0.0f);
    Forms_setPosition(&s_ui.TB_Rotation, 0);
}

static void RGradarClick() {
    const int i = s_ui.RGradar.itemIndex;
    // The mode is the item index plus one, so Global is 1 and PPI is 2. The last value, 4, also
    // covers an index of -1.
    send_Runtime_setRadarMode(i == 0 ? 1 : i == 1 ? 2 : i == 2 ? 3 : 4);
    rebuildAll();
}

// Two-item groups whose first item is 1 and the other a second value.
static int firstOr(const FormControl& group, int first, int other) {
    // Anything but the first item gives the second value, so a group with no selection (-1) counts
    // as its second item.
    return group.itemIndex == 0 ? first : other;
}

static void ScanClick() { send_Wiper_setMode(firstOr(s_ui.Scan, 1, 2)); }
static void RotationClick() { send_Wiper_setrSign(firstOr(s_ui.Rotation, 1, -1)); }
static void DecayClick() { send_Runtime_setDecay(firstOr(s_ui.Decay, 1, 0)); }
// The codes run against the order of the items: Decay is 2, Fixed is 1 and OFF is 0. Reordering
// the items of the Grid or Radial group needs a change here.
static int decayFixedOff(int i) { return i == 0 ? 2 : i == 1 ? 1 : 0; }
static void GridClick() { send_Grid_setMode(decayFixedOff(s_ui.Grid.itemIndex)); }
static void RadialClick() { send_Radial_setMode(decayFixedOff(s_ui.Radial.itemIndex)); }
static void LabelsClick() { send_Radar_displayUnits(firstOr(s_ui.Labels, 1, 0)); }
static void IncrustClick() {
    const int i = s_ui.Incrust.itemIndex;
    // The items here are ON, OFF, DECAYED, an order decayFixedOff does not fit: index 0 gives 1,
    // index 1 gives 0 and index 2 gives 2.
    send_Runtime_showIncrust(i == 0 ? 1 : i == 2 ? 2 : 0);
}
static void RGwiperClick() { send_Wiper_display(firstOr(s_ui.RGwiper, 1, 0)); }
static void CRingClick() { send_CRing_set(firstOr(s_ui.CRing, 1, 0)); }
static void ARingClick() { send_ARing_set(firstOr(s_ui.ARing, 1, 0)); }
static void htrackClick() { send_Runtime_showHTrack(firstOr(s_ui.htrack, 1, 0)); }
static void noiseClick() {
    // Turning the noise on posts the level the bar has now, since there is no separate "on"
    // command here; at position 20 that is 200.
    if (s_ui.noise.itemIndex == 0) send_Runtime_setNoise((float)(10.0 * s_ui.TB_Noise.position));
    else send_Runtime_clearNoise();
}

// ---- Modes page

static void cb_rtmodeChange() {
    // Choosing a mode only enables or greys the frequency controls. The engine hears of it when
    // "Update" is clicked.
    const bool realTime = s_ui.cb_rtmode.itemIndex == 0;
    Forms_setEnabled(&s_ui.lb_freq1, realTime);
    Forms_setEnabled(&s_ui.lb_freq2, realTime);
    Forms_setEnabled(&s_ui.tf_freq, realTime);
}

// The pacing mode, then the frequency (only a number above 0), then the speed.
static void bt_rt_updateClick() {
    if (s_ui.cb_rtmode.itemIndex == 0) send_Runtime_setRealTime();
    else send_Runtime_setAsynchronous();
    double hz;
    // Each part stands alone: a bad frequency is skipped and the speed below is still posted. The
    // frequency goes out in either mode, as the text is read even while its field is disabled.
    if (readNumber(s_ui.tf_freq.text, &hz) && hz > 0) send_Runtime_setFrequency((float)hz);
    int rpm;
    // Whole numbers only: "10.5" is refused by readInteger and the speed stays as it was.
    if (readInteger(s_ui.tf_rev_speed.text, &rpm)) send_Runtime_setRotationSpeed(rpm);
}

static void bt_rt_resetClick() { send_Runtime_reset(); }

static void sb_echomagChange() {
    const float e = (float)(0.1 * s_ui.sb_echomag.position);
    Forms_setText(&s_ui.lb_echomag_val, format("%.1f", e));
    send_Radar_setEchoMag(e);
}

// The divisor must stay floating: -30..30 becomes -1.0..1.0, where an integer division would leave
// just -1, 0 and 1.
static void arwinposChange() { send_ARMode_setWinPos((float)(s_ui.arwinpos.position / 30.0)); }
static void arwinsizeChange() { send_ARMode_setWinSize((float)s_ui.arwinsize.position); }

static void TB_powerChange() {
    // Positions 0 to 50 become 0.0 to 1.0, with 0.5 at the start position 25. A step of 0.02 is
    // finer than the one decimal shown, so the text may stay still while the posted value changes.
    const float v = (float)(0.02 * s_ui.TB_power.position);
    send_ARMode_setPower(v);
    Forms_setText(&s_ui.tf_power, format("%.1f", v));
}

static void TBOffsetXChange() {
    // Positions -100 to 100 become -10.0 to 10.0; the Y bar below works the same way.
    const float v = (float)(0.1 * s_ui.TBOffsetX.position);
    send_PPIMode_setXOffset(v);
    Forms_setText(&s_ui.tf_centerDx, format("%.2f", v));
}

static void TBOffsetYChange() {
    const float v = (float)(0.1 * s_ui.TBOffsetY.position);
    send_PPIMode_setYOffset(v);
    Forms_setText(&s_ui.tf_centerDy, format("%.2f", v));
}

static void WinOffsetResetClick() {
    send_PPIMode_setXOffset(0.0f);
    send_PPIMode_setYOffset(0.0f);
}

static void cb_smoothClick() { send_Runtime_smoothLines(s_ui.cb_smooth.checked ? 1 : 0); }
static void cb_showInfosClick() { send_Runtime_showInfos(s_ui.cb_showInfos.checked ? 1 : 0); }

static void BaseColorClick() {
    if (s_ui.BaseColor.itemIndex == 0) send_Runtime_setBaseColor(0.29f, 0.59f, 0.35f);
    else send_Runtime_setBaseColor(0.9921875f, 0.7421875f, 0.00390625f);
    rebuildAll();
}

static void EchoDrawClick() {
    const int i = s_ui.EchoDraw.itemIndex;
    // The codes do not follow the list: Cloud is 2, Pixmap is 3 and Square is 1, which is also the
    // value for no selection.
    send_Runtime_setEchoDrawMode(i == 0 ? 2 : i == 1 ? 3 : 1);
}

static void cb_coordsChange() { send_Radar_setCoordType(s_ui.cb_coords.itemIndex == 0 ? 0 : 2); }
// The index is posted as it is, so the order of the items in buildModesPage is part of the
// command: Raw is 0 and Simple is 1.
static void cb_llxyConvChange() { send_Radar_setLatLonConverter(s_ui.cb_llxyConv.itemIndex); }

static void TerrainClick() {
    const int i = s_ui.Terrain.itemIndex;
    // LOS is 1, No LOS is 2 and OFF is 0; no selection counts as OFF.
    send_DBank_showXEchos(i == 0 ? 1 : i == 1 ? 2 : 0);
    rebuildAll();
}

static void tb_LOSaccChange() { send_DtedDb_setLosAccuracy((float)s_ui.tb_LOSacc.position); }

static void ColorizeClick() {
    send_Radar_colorize(s_ui.Colorize.itemIndex == 1 ? 1 : 0);
    rebuildAll();
}

// The radar moves like a joystick: while either bar is off centre, every
// tick of the timer moves the origin by both positions.
static void posOffChange() {
    // Called by both bars, so it looks at both: centring one must not stop the timer while the
    // other is still off centre.
    Forms_enableTimer(&s_ui.OffsetTimer, s_ui.tb_posOffX.position != 0 || s_ui.tb_posOffY.position != 0);
}

static void OffsetTimerTimer() {
    send_Radar_setXOffset((float)s_ui.tb_posOffX.position);
    send_Radar_setYOffset((float)s_ui.tb_posOffY.position);
}

static void bt_offsetResetClick() {
    // Centres the bars and stops the timer but posts no position, so the radar stays where it has
    // moved to. The explicit stop does not depend on the bars' change event firing.
    Forms_setPosition(&s_ui.tb_posOffX, 0);
    Forms_setPosition(&s_ui.tb_posOffY, 0);
    Forms_enableTimer(&s_ui.OffsetTimer, false);
    rebuildAll();
}

static void bt_radPosEnterClick() {
    double x, y;
    // Both texts must be readable before anything is posted, so the origin never gets one new
    // coordinate and one old. When x fails, y is not even read, which is why the test comes before
    // any use.
    if (!readNumber(s_ui.tf_radPosX.text, &x) || !readNumber(s_ui.tf_radPosY.text, &y)) return;
    // The same codes as for cb_coords, 0 for XYZ and 2 for Lat-Lon. Here nothing chosen, the start
    // value -1, counts as XYZ.
    const int kind = s_ui.cb_radPosType.itemIndex == 1 ? 2 : 0;
    send_Radar_setCoordinates(kind, (float)x, (float)y, 0.0f);
}

static void st_radarRangeChange() { send_Radar_updateRange((float)s_ui.st_radarRange.position); }

// ---- Layers page

// Asks for a file under the install directory; true and *path when chosen.
static bool chooseFile(const char* folder, const char* filter, std::string* path) {
    // The dialog is a service that may be absent; then nothing is chosen and the caller does
    // nothing.
    if (!g_formsServices.chooseFile) return false;
    const std::string start = installPath(folder);
    return g_formsServices.chooseFile("Open", start.c_str(), filter, path) && !path->empty();
}

// Choose, show in the field, post the load.
static void loadLayer(const char* folder, const char* filter, FormControl* field, int (*sender)(const char*)) {
    std::string path;
    // The length is tested before the field changes, so a refused path is never shown as if it had
    // been loaded.
    if (!chooseFile(folder, filter, &path) || !pathFits(path)) return;
    Forms_setText(field, path);
    // A null sender marks a format without a load command, here OpenFlight and SVG: the path is
    // shown and nothing is posted.
    if (sender) sender(path.c_str());
}

static void bt_shoreOpenClick() { loadLayer("\\Data\\Coast", "Coast Files|*.cst", &s_ui.tf_shoreFile, send_CoastDb_load); }
static void bt_arcinfOpenClick() { loadLayer("\\Data\\ArcInfo", "ArcInfo Files|*.geo", &s_ui.tf_arcinfFile, send_ArcInfDb_load); }
static void bt_dtedLoadClick() { loadLayer("\\Data\\Elev", "Elevation Files|*.elev", &s_ui.tf_dtedFile, send_DtedDb_load); }
static void bt_navLoadClick() { loadLayer("\\Data\\NavChart", "NavChart Files|*.nav", &s_ui.tf_navFile, send_NavChartDb_load); }
static void bt_opfLoadClick() { loadLayer("\\Data\\OpenFlt", "OpenFlight Files|*.opf", &s_ui.tf_opfFile, nullptr); }
static void bt_svgLoadClick() { loadLayer("\\Data\\SVG", "SVG Files|*.svg", &s_ui.tf_svgFile, nullptr); }

// The kind of a range-gate file, from the extension of its name as written:
// 1 extraction (.dot), 2 shadow (.sdw), 3 library (.rglib), 0 a range map.
static int rangeGateType(const std::string& path) {
    // Both separators count, as a path may be written either way. The folder part is cut off first
    // so that a dot in it is not taken for an extension: "maps.v2/coast" leaves "coast", which has
    // none and gives 0.
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string ext = name.substr(dot);
    // The comparison is case-sensitive and looks at the last dot only: "a.sdw.dot" is 1, while
    // "a.DOT" gives 0 and loads as a range map.
    return ext == ".dot" ? 1 : ext == ".sdw" ? 2 : ext == ".rglib" ? 3 : 0;
}

static void bt_grLoadClick() {
    std::string path;
    // The empty folder opens the dialog in the install directory itself. loadLayer cannot serve
    // here because this sender also needs the file type.
    if (!chooseFile("", "RangeGates Files|*.txt;*.dot;*.sdw;*", &path) || !pathFits(path)) return;
    Forms_setText(&s_ui.tf_grFile, path);
    send_RangeGateDb_load(path.c_str(), rangeGateType(path));
}

static void cleanLayer(int (*sender)(), FormControl* field) {
    if (sender) sender();
    Forms_setText(field, "");
}

static void bt_shoreCleanClick() { cleanLayer(send_CoastDb_freeMem, &s_ui.tf_shoreFile); }
static void bt_arcinfCleanClick() { cleanLayer(send_ArcInfDb_freeMem, &s_ui.tf_arcinfFile); }
static void bt_dtedCleanClick() { cleanLayer(send_DtedDb_freeMem, &s_ui.tf_dtedFile); }
static void bt_navCleanClick() { cleanLayer(send_NavChartDb_freeMem, &s_ui.tf_navFile); }
static void bt_grCleanClick() { cleanLayer(send_RangeGateDb_freeMem, &s_ui.tf_grFile); }
static void bt_opfCleanClick() { cleanLayer(nullptr, &s_ui.tf_opfFile); }
static void bt_svgCleanClick() { cleanLayer(nullptr, &s_ui.tf_svgFile); }

static void cb_shoreDisplayClick() { send_CoastDb_display(s_ui.cb_shoreDisplay.checked ? 1 : 0); }
static void cb_arcinfDisplayClick() { send_ArcInfDb_display(s_ui.cb_arcinfDisplay.checked ? 1 : 0); }
static void cb_dtedDisplayClick() { send_DtedDb_display(s_ui.cb_dtedDisplay.checked ? 1 : 0); }
static void cb_dtedProcessClick() { send_DtedDb_process(s_ui.cb_dtedProcess.checked ? 1 : 0); }
static void cb_navDisplayClick() { send_NavChartDb_display(s_ui.cb_navDisplay.checked ? 1 : 0); }
static void cb_grDisplayClick() { send_RangeGateDb_display(s_ui.cb_grDisplay.checked ? 1 : 0); }

static void tb_shoreAccChange() { send_CoastDb_setAccuracy((float)s_ui.tb_shoreAcc.position); }

static void saveRangeGates(int (*sender)(float, float, int, int), const FormControl& minDist, const FormControl& maxDist) {
    // Both range-gate commands share the angle fields and differ in their distance fields. Nothing
    // is refused: unreadable text goes out as 0, and the minimum is not compared with the maximum.
    sender(leadingFloat(s_ui.tf_gr_min_agl.text), leadingFloat(s_ui.tf_gr_max_agl.text),
           Num_toInt(leadingNumber(minDist.text)), Num_toInt(leadingNumber(maxDist.text)));
}

static void bt_rgExtractClick() { saveRangeGates(send_RangeGateDb_saveDot, s_ui.tf_gr_min_dist, s_ui.tf_gr_max_dist); }
static void bt_rgShadowClick() { saveRangeGates(send_RangeGateDb_saveSdw, s_ui.tf_gr_sdw_min, s_ui.tf_gr_sdw_max); }
static void bt_rgMakeLibClick() { send_RangeGateDb_saveLib(); }

// ---- Demos page

static void bt_demoOFFClick() {
    if (s_main.demoRunning != 1) return;
    stopEngine();
}

// Every "ON" first stops the demonstration (or engine) that runs.
static void beginDemo() {
    // Stopping can take several seconds, because stopEngine waits for our own engine to end. It
    // leaves demoRunning at 0, which the callers rely on to tell a failed start from a good one.
    if (s_main.demoRunning == 1) bt_demoOFFClick();
}

// Adopted and started both mean that an engine is there. loadDemo needs the difference because
// only a newly started engine has yet to report that it runs.
enum DemoStart { DemoFailed, DemoAdopted, DemoStarted };

static DemoStart startDemoEngine(const char* program) {
    // An engine may still run after beginDemo, for instance one this panel neither started nor
    // adopted. It is used as it is, whatever program was asked for.
    if (!noEngineRuns()) return DemoAdopted;
    return startEngine(MainForm_installDir() + program) ? DemoStarted : DemoFailed;
}

// Posts a data file of the package to the engine.
static void postDataFile(int (*sender)(const char*), const char* rest) {
    const std::string path = installPath(rest);
    // A path that is too long brings the warning and posts nothing; the engine keeps running
    // without the data.
    if (pathFits(path)) sender(path.c_str());
}

// The waits give a started engine time to attach; it is then asked to say
// it runs, so the load command is not posted before it listens.
static void loadDemo(const char* rest, int (*sender)(const char*), int waitMs) {
    beginDemo();
    const DemoStart start = startDemoEngine("\\terux_demo.exe");
    if (start == DemoFailed) return;
    // This fixed pause applies to an adopted engine too. Only a started one then goes through
    // waitEngineUp, which can add up to ten seconds.
    g_platClock.sleepMs(waitMs);
    if (start == DemoStarted) waitEngineUp();
    postDataFile(sender, rest);
    // Set even when the data file was not posted: the engine runs, and "OFF" acts only while this
    // is 1.
    s_main.demoRunning = 1;
}

static void bt_demoAIF_ONClick() { loadDemo("\\Data\\ArcInfo\\airport.geo", send_ArcInfDb_load, 2000); }
static void bt_demoCoast_ONClick() { loadDemo("\\Data\\Coast\\taiwan.cst", send_CoastDb_load, 1000); }

static void bt_demoDTED_ONClick() {
    loadDemo("\\Data\\elev\\vietnam.elev", send_DtedDb_load, 1000);
    // loadDemo returns nothing, so its failure shows only here: beginDemo has set the state to 0
    // and a failed start left it so.
    if (s_main.demoRunning != 1) return;
    g_platClock.sleepMs(1000);
    g_platClock.sleepMs(1000);
    send_Radar_colorize(1);
}

// A scene client first, then its engine (when none runs).
static void clientDemo(const char* client, int waitMs, const char* engine) {
    beginDemo();
    // If the client cannot start, no engine is started either. The client's pid is used for this
    // test and then dropped, so stopEngine watches the engine alone.
    if (launch(MainForm_installDir() + client) <= 0) return;
    if (waitMs > 0) g_platClock.sleepMs(waitMs);
    // No waitEngineUp is needed here, since this function posts no command that an engine
    // attaching late could miss.
    if (startDemoEngine(engine) == DemoFailed) return;
    s_main.demoRunning = 1;
}

static void bt_demoLX_ONClick() { clientDemo("\\Samples\\corvo\\rawfeed.exe", 1000, "\\Samples\\corvo\\corvo_demo.exe"); }
static void bt_harborDemo_ONClick() { clientDemo("\\samples\\harbor\\harbor.exe", 0, "\\terux_demo.exe"); }
static void bt_demoBeamTrace_onClick() {
    clientDemo("\\Samples\\vostrel\\vostrel.exe", 1000, "\\Samples\\vostrel\\vostrel_demo.exe");
}

// ---- Menu

static void writeDefaultDb() {
    // Opening for writing empties the old file at once. When the file cannot be opened, the old
    // content stays and nothing is reported.
    FILE* f = fopen(installPath("\\default.db").c_str(), "w");
    if (!f) return;
    fprintf(f, "%s\n", s_main.engineExePath.c_str());
    fclose(f);
}

// The choice is kept at once: no later activation or "Exit" loses it.
static void MM_DefaultClick() {
    std::string path;
    if (!g_formsServices.chooseFile) return;
    // Cancelling the dialog or returning an empty path leaves both the engine path and default.db
    // as they were.
    if (!g_formsServices.chooseFile("Set Radar Engine", MainForm_installDir().c_str(), "Executable|*", &path) ||
        path.empty())
        return;
    s_main.engineExePath = path;
    // Needed because MainForm_onActivate reads default.db again on each activation and would put
    // the old path back over the new choice.
    writeDefaultDb();
}

static void MM_ExitClick() {
    RControl_setClientPresent(0);
    // The same request stopEngine makes, but without waiting for the process. It also reaches an
    // engine that this panel did not start.
    RControl_setEngineRunning(0);
    Forms_quit();
}

static void MM_UserManualClick() {
    const std::string path = installPath("\\Help\\UserManual.chm");
    // Checked first so that a missing manual gives a warning of its own instead of a failed open.
    if (Util_fileExists(path.c_str())) Plat_openDocument(path);
    else warn("Not Installed", "Cannot Find User-Manual!\nPlease, try to upload latest version");
}

static void References1Click() { Plat_openDocument(installPath("\\Help\\References\\html\\index.html")); }

static void MM_websiteClick() { Plat_openDocument("http://" + MainForm_settings().webHost + "/products/terux"); }

// ---- Version check

static std::string envOr(const char* name, const char* fallback) {
    // An empty variable counts as unset. The result is copied into a string, so no pointer into
    // the environment is kept.
    const char* v = getenv(name);
    return v && *v ? v : fallback;
}

PanelSettings MainForm_settings() {
    PanelSettings s;
    s.webHost = envOr("TERUX_WEB_HOST", "www.hollowmere.example");
    s.downloadHost = envOr("TERUX_DOWNLOAD_HOST", "download.hollowmere.example");
    s.salesEmail = envOr("TERUX_SALES_EMAIL", "sales@hollowmere.example");
    int ms = 0;
    // A text that is no integer, or a value of 0 or less, falls back to 10000: "abc", "0" and "-5"
    // all do. Huge numbers are clamped to INT_MAX by readInteger.
    s.httpTimeoutMs = readInteger(envOr("TERUX_HTTP_TIMEOUT_MS", "10000"), &ms) && ms > 0 ? ms : 10000;
    return s;
}

VersionVerdict MainForm_judgeVersionReply(const std::string& reply) {
    // Only the first 99 characters count, the same number MM_CheckUpdateClick puts in its request.
    // The reply must begin with two blank-separated numbers, the version and then the build; later
    // words are ignored.
    const std::string text = reply.substr(0, 99);
    size_t p = text.find_first_not_of(" \t\r\n");
    if (p == std::string::npos) return VersionCheckFailed;
    const size_t tokenEnd = text.find_first_of(" \t\r\n", p);
    // The version needs something after it, so a reply of just "4.2" fails, and it may have 7
    // characters at most. This turns away a page of text sent in place of the numbers.
    if (tokenEnd == std::string::npos || tokenEnd - p > 7) return VersionCheckFailed;
    double version;
    if (!readNumber(text.substr(p, tokenEnd - p), &version)) return VersionCheckFailed;
    p = text.find_first_not_of(" \t\r\n", tokenEnd);
    if (p == std::string::npos) return VersionCheckFailed;
    // The build runs to the first character that is neither a digit nor a sign, or to the end of
    // the text. Misplaced signs as in "12-3" pass this scan and are refused by readInteger.
    const size_t buildEnd = text.find_first_not_of("0123456789+-", p);
    int build;
    if (buildEnd == p || !readInteger(text.substr(p, buildEnd == std::string::npos ? std::string::npos : buildEnd - p), &build))
        return VersionCheckFailed;
    // The build must end at a blank or a line end, or with the text itself: "12 notes" is accepted
    // and "12abc" is not.
    if (buildEnd != std::string::npos && !strchr(" \t\r\n", text[buildEnd])) return VersionCheckFailed;
    // The doubles are compared exactly, so the version in the reply must read as the very value of
    // kPanelVersion.
    if (version == kPanelVersion && build == kPanelBuild) return VersionUpToDate;
    // Tested before the build, so a higher version is reported as such whatever build number comes
    // with it.
    if (version > kPanelVersion) return VersionNewVersion;
    if (build > kPanelBuild) return VersionNewUpdate;
    return VersionNothingToSay;
}

static void MM_CheckUpdateClick() {
    const PanelSettings settings = MainForm_settings();
    const std::string url = "http://" + settings.downloadHost + "/download/terux_update.html";
    // The first time is the setting capped at 5000 ms and the second the whole setting: the
    // default 10000 gives 5000 and 10000, while 3000 gives 3000 twice.
    PlatHttpRequest request{url.c_str(), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "text/html, */*",
                            settings.httpTimeoutMs < 5000 ? settings.httpTimeoutMs : 5000, settings.httpTimeoutMs, 99};
    std::string body;
    int status = 0;
    const VersionVerdict verdict =
        Plat_httpGet(request, &body, &status) ? MainForm_judgeVersionReply(body) : VersionCheckFailed;
    switch (verdict) {
    case VersionCheckFailed:
        // Both a failed request and a reply that cannot be read as version and build end here, so
        // the user sees the same text for either.
        warn("Version Checker", "Cannot access Internet");
        break;
    case VersionUpToDate:
        InformDlg_showInform("Version Checker", "The product is up to date.", 1);
        break;
    case VersionNewVersion:
        // The text is a temporary string that lives until the end of this call, so its c_str() is
        // valid for the call and not after it.
        InformDlg_showInform("Version Checker",
                             ("A new version is available!\nContact Hollowmere to download it\nat " +
                              settings.salesEmail).c_str(), 1);
        break;
    case VersionNewUpdate:
        InformDlg_showInform("Version Checker",
                             ("A new update is available!\nVisit " + settings.webHost +
                              "/products/download to upgrade.").c_str(), 1);
        break;
    case VersionNothingToSay:
        break;
    }
}

// ---- Building the form

enum Page { PageControls = 0, PageModes = 1, PageLayers = 2, PageDemos = 3 };

static FormControl* add(FormControl* c, FormKind kind, const char* name, const char* caption, int page, int x,
                        int y, int w, int h) {
    *c = Forms_control(kind, name, caption, page, x, y, w, h);
    // The control was just replaced as a whole, so any settings made before add are lost. The
    // helpers fill in ranges, texts and handlers after this line, which works because the form
    // refers to the control itself.
    Forms_addControl(&s_ui.form, c);
    return c;
}

static FormControl* bar(FormControl* c, const char* name, const char* caption, int page, int x, int y, int w,
                        int minimum, int maximum, int design, FormEvent onChange) {
    add(c, FormTrackBar, name, caption, page, x, y, w, 22);
    c->minimum = minimum;
    c->maximum = maximum;
    // Assigned directly and not through Forms_setPosition, so building the form runs no handler
    // and posts nothing to the engine.
    c->position = design;
    c->onChange = onChange;
    return c;
}

static FormControl* label(FormControl* c, const char* name, const char* text, int page, int x, int y, int w) {
    add(c, FormLabel, name, "", page, x, y, w, 20);
    c->text = text;
    return c;
}

static FormControl* edit(FormControl* c, const char* name, const char* caption, const char* text, int page, int x,
                         int y, int w, FormEvent onChange) {
    add(c, FormEdit, name, caption, page, x, y, w, 22);
    c->text = text;
    c->onChange = onChange;
    return c;
}

static FormControl* button(FormControl* c, const char* name, const char* caption, int page, int x, int y, int w,
                           FormEvent onClick) {
    add(c, FormButton, name, caption, page, x, y, w, 24);
    // Clicks and changes share one event field, so a button's click handler goes into onChange, as
    // it does for the check boxes.
    c->onChange = onClick;
    return c;
}

static FormControl* check(FormControl* c, const char* name, const char* caption, int page, int x, int y, int w,
                          bool checked, FormEvent onClick) {
    add(c, FormCheckBox, name, caption, page, x, y, w, 20);
    c->checked = checked;
    c->onChange = onClick;
    return c;
}

static FormControl* group(FormControl* c, const char* name, const char* caption, int page, int x, int y, int w, int h) {
    return add(c, FormGroupBox, name, caption, page, x, y, w, h);
}

// The count is written by hand beside the items and must match them: a larger one would bring null
// entries into the control, and a smaller one would hide the last items.
struct ItemList {
    const char* items[kFormMaxItems];
    int count;
};

static FormControl* choice(FormControl* c, FormKind kind, const char* name, const char* caption, int page, int x,
                           int y, int w, int h, ItemList items, int design, FormEvent onChange) {
    add(c, kind, name, caption, page, x, y, w, h);
    for (int i = 0; i < items.count; i++) c->items[i] = items.items[i];
    c->itemCount = items.count;
    c->itemIndex = design;
    // With a start index of -1 the box shows its first item while itemIndex stays -1, so handlers
    // still see that nothing was chosen.
    if (kind == FormComboBox && items.count > 0) c->text = items.items[design >= 0 ? design : 0];
    c->onChange = onChange;
    return c;
}

static FormControl* radio(FormControl* c, const char* name, const char* caption, int page, int x, int y, int w,
                          ItemList items, int design, FormEvent onChange) {
    // The height follows from the number of items: two give 58 and four give 94. buildControlsPage
    // uses the result to place the next group.
    return choice(c, FormRadioGroup, name, caption, page, x, y, w, 22 + 18 * items.count, items, design, onChange);
}

// The fifteen bars of the "Controls" page, top to bottom, each with the
// field at its end (an edit for the four that can be typed).
struct ControlsBar {
    FormControl* bar;
    const char*  name;
    const char*  caption;
    int          minimum, maximum, design;
    FormEvent    onChange;
    FormControl* shown;
    const char*  shownName;
    FormEvent    onEdit;   // null: a label
    FormEvent    onMouseUp;
};

static void buildControlsPage() {
    MainUi& u = s_ui;
    button(&u.onoff, "onoff", "On/Off", PageControls, 8, 6, 80, onoffClick);
    button(&u.bt_refresh, "bt_refresh", "Refresh", PageControls, 96, 6, 80, bt_refreshClick)->enabled = false;
    // The ranges belong to the formulas in the handlers. TB_ApertureChange counts down from 180
    // and TB_ScaleChange expects -100 to 100, so a limit changed here alters the values that are
    // posted.
    const ControlsBar bars[] = {
        {&u.TB_Rotation, "TB_Rotation", "Rotation Offset", -180, 180, 0, TB_RotationChange, &u.tf_TBRotation,
         "tf_TBRotation", tf_TBRotationChange, rebuildAll},
        {&u.TB_Scale, "TB_Scale", "Scale", -100, 100, 0, TB_ScaleChange, &u.tf_TBScale, "tf_TBScale",
         tf_TBScaleChange, rebuildAll},
        {&u.TB_Speed, "TB_Speed", "Rotation Speed", 1, 60, 10, TB_SpeedChange, &u.tf_TBSpeed, "tf_TBSpeed", nullptr, nullptr},
        {&u.TB_Aperture, "TB_Aperture", "Aperture", 0, 180, 0, TB_ApertureChange, &u.tf_TBAperture, "tf_TBAperture",
         tf_TBApertureChange, nullptr},
        {&u.TB_BeamOffset, "TB_BeamOffset", "Beam Offset", -180, 180, 0, TB_BeamOffsetChange, &u.tf_TBBeamOffset,
         "tf_TBBeamOffset", tf_TBBeamOffsetChange, nullptr},
        {&u.TB_Decay, "TB_Decay", "Decay Factor", 2, 60, 20, TB_DecayChange, &u.tf_TBDecay, "tf_TBDecay", nullptr, nullptr},
        {&u.TB_Noise, "TB_Noise", "Added Noise", 0, 100, 20, TB_NoiseChange, &u.tf_TBNoise, "tf_TBNoise", nullptr, nullptr},
        {&u.TB_Contrast, "TB_Contrast", "Echo/Data Brightness", 0, 30, 10, TB_ContrastChange, &u.tf_TBContrast,
         "tf_TBContrast", nullptr, nullptr},
        {&u.TB_GridContrast, "TB_GridContrast", "Grid / Radial Brightness", 0, 30, 10, TB_GridContrastChange,
         &u.tf_TBGridContrast, "tf_TBGridContrast", nullptr, nullptr},
        {&u.tb_htrack_time, "tb_htrack_time", "History Track Duration", 5, 1000, 180, tb_htrack_timeChange,
         &u.tf_tb_htrack_time, "tf_tb_htrack_time", nullptr, nullptr},
        {&u.TB_RadialDensity, "TB_RadialDensity", "Radial Density", 2, 50, 10, TB_RadialDensityChange,
         &u.tf_TB_RadialDensity, "tf_TB_RadialDensity", nullptr, nullptr},
        {&u.TB_GridDensity, "TB_GridDensity", "Grid Density", 1, 50, 6, TB_GridDensityChange, &u.tf_TB_GridDensity,
         "tf_TB_GridDensity", nullptr, nullptr},
        {&u.TB_Accuracy, "TB_Accuracy", "Accuracy", 1, 5, 1, TB_AccuracyChange, &u.tf_Accuracy, "tf_Accuracy", nullptr, nullptr},
        {&u.TB_dB_mean, "TB_dB_mean", "dB Mean", -100, 100, 0, TB_dB_meanChange, &u.tf_dB_mean, "tf_dB_mean", nullptr, nullptr},
        {&u.TB_dB_range, "TB_dB_range", "dB Range", -100, 100, 0, TB_dB_rangeChange, &u.tf_dB_range, "tf_dB_range", nullptr, nullptr},
    };
    int y = 56;
    for (const ControlsBar& b : bars) {
        // bar returns the control, which lets the mouse-up handler be set in the same statement.
        // It is null except for the rotation and scale bars.
        bar(b.bar, b.name, b.caption, PageControls, 8, y, 160, b.minimum, b.maximum, b.design, b.onChange)->onMouseUp =
            b.onMouseUp;
        // A typed field starts at "0" and a label at "---", which stays until its bar first moves,
        // as no handler runs while the form is built.
        if (b.onEdit) edit(b.shown, b.shownName, "", "0", PageControls, 172, y, 52, b.onEdit);
        else label(b.shown, b.shownName, "---", PageControls, 172, y, 52);
        y += 50;
    }
    // Lowered from the usual 24 to 18 so that it ends at 54, just above the first bar at 56.
    button(&u.bt_rotOff, "bt_rotOff", "Reset", PageControls, 128, 36, 50, bt_rotOffClick)->h = 18;
    // y now stands below the last bar: 56 + 15 * 50 = 806, so both groups begin at 802.
    radio(&u.noise, "noise", "Added Noise", PageControls, 8, y - 4, 105, {{"ON", "OFF"}, 2}, 1, noiseClick);
    radio(&u.htrack, "htrack", "History Track", PageControls, 119, y - 4, 105, {{"ON", "OFF"}, 2}, 1, htrackClick);

    struct RightGroup {
        FormControl* group;
        const char*  name;
        const char*  caption;
        ItemList     items;
        int          design;
        FormEvent    onClick;
    };
    const RightGroup groups[] = {
        {&u.RGradar, "RGradar", "Radar Mode", {{"Global", "PPI", "A/R", "B"}, 4}, 1, RGradarClick},
        {&u.Scan, "Scan", "Scan", {{"Cyclic", "Wiper"}, 2}, 0, ScanClick},
        {&u.Rotation, "Rotation", "Rotation", {{"ClockW", "CounterCW"}, 2}, 0, RotationClick},
        {&u.Decay, "Decay", "Decay", {{"ON", "OFF"}, 2}, 0, DecayClick},
        {&u.Grid, "Grid", "Grid", {{"Decay", "Fixed", "OFF"}, 3}, 0, GridClick},
        {&u.Radial, "Radial", "Radial", {{"Decay", "Fixed", "OFF"}, 3}, 0, RadialClick},
        {&u.Labels, "Labels", "Labels", {{"ON", "OFF"}, 2}, 0, LabelsClick},
        {&u.Incrust, "Incrust", "Incrustation", {{"ON", "OFF", "DECAYED"}, 3}, 0, IncrustClick},
        {&u.RGwiper, "RGwiper", "Wiper", {{"ON", "OFF"}, 2}, 0, RGwiperClick},
        {&u.CRing, "CRing", "Circular Ring", {{"ON", "OFF"}, 2}, 0, CRingClick},
        {&u.ARing, "ARing", "Arc-Circle Ring", {{"ON", "OFF"}, 2}, 0, ARingClick},
    };
    y = 6;
    for (const RightGroup& g : groups) {
        radio(g.group, g.name, g.caption, PageControls, 236, y, 162, g.items, g.design, g.onClick);
        // Advances by the group's own height and a gap of 6. Radar Mode with four items is 94
        // high, so Scan begins at 6 + 94 + 6 = 106.
        y += g.group->h + 6;
    }
}

static void buildModesPage() {
    MainUi& u = s_ui;
    const int P = PageModes;
    group(&u.gb_runtime, "gb_runtime", "Runtime Settings", P, 4, 6, 396, 150);
    choice(&u.cb_rtmode, FormComboBox, "cb_rtmode", "Real-Time", P, 12, 40, 100, 22, {{"Enabled", "Disabled"}, 2}, 0,
           cb_rtmodeChange);
    // No change handler: this field and the frequency are read when "Update" is clicked.
    edit(&u.tf_rev_speed, "tf_rev_speed", "Rotation", "10", P, 124, 40, 50, nullptr)->hint = "Antenna Revolutions per minute";
    label(&u.lb_revm, "lb_revm", "Rev/m", P, 176, 40, 44);
    label(&u.lb_freq1, "lb_freq1", "Frequency", P, 226, 20, 70);
    edit(&u.tf_freq, "tf_freq", "", "30", P, 226, 40, 50, nullptr)->hint = "RTC Base frequency";
    label(&u.lb_freq2, "lb_freq2", "Hz", P, 278, 40, 24);
    button(&u.bt_rt_reset, "bt_rt_reset", "Reset All", P, 310, 26, 82, bt_rt_resetClick);
    button(&u.bt_rt_update, "bt_rt_update", "Update", P, 310, 54, 82, bt_rt_updateClick);
    bar(&u.sb_echomag, "sb_echomag", "Echo Magnification", P, 12, 104, 300, 1, 100, 1, sb_echomagChange);
    label(&u.lb_echomag_val, "lb_echomag_val", "1", P, 318, 104, 60);

    group(&u.gb_armode, "gb_armode", "A/R Mode", P, 4, 162, 196, 160);
    bar(&u.arwinpos, "arwinpos", "Window Position", P, 12, 192, 180, -30, 30, 0, arwinposChange)->onMouseUp = rebuildAll;
    bar(&u.arwinsize, "arwinsize", "Window Size", P, 12, 236, 180, 2, 100, 20, arwinsizeChange)->onMouseUp = rebuildAll;
    bar(&u.TB_power, "TB_power", "Power", P, 12, 280, 130, 0, 50, 25, TB_powerChange);
    label(&u.tf_power, "tf_power", "---", P, 146, 280, 48);

    group(&u.gb_winoffset, "gb_winoffset", "Window Offset", P, 204, 162, 196, 160);
    bar(&u.TBOffsetX, "TBOffsetX", "Center dX", P, 212, 192, 130, -100, 100, 0, TBOffsetXChange)->onMouseUp = rebuildAll;
    label(&u.tf_centerDx, "tf_centerDx", "---", P, 344, 192, 52);
    bar(&u.TBOffsetY, "TBOffsetY", "Center dY", P, 212, 236, 130, -100, 100, 0, TBOffsetYChange)->onMouseUp = rebuildAll;
    label(&u.tf_centerDy, "tf_centerDy", "---", P, 344, 236, 52);
    button(&u.WinOffsetReset, "WinOffsetReset", "Reset", P, 212, 280, 80, WinOffsetResetClick);

    group(&u.gb_options, "gb_options", "Options", P, 4, 328, 130, 80);
    check(&u.cb_smooth, "cb_smooth", "Smooth Lines", P, 12, 350, 118, false, cb_smoothClick);
    check(&u.cb_showInfos, "cb_showInfos", "Show Stats", P, 12, 376, 118, false, cb_showInfosClick);
    radio(&u.BaseColor, "BaseColor", "Base Color", P, 140, 328, 120, {{"Green", "Amber"}, 2}, 0, BaseColorClick);
    radio(&u.EchoDraw, "EchoDraw", "Echo Draw", P, 266, 328, 134, {{"Cloud", "Pixmap", "Square"}, 3}, 0, EchoDrawClick);

    group(&u.gb_coords, "gb_coords", "Coordinates", P, 4, 414, 260, 110);
    // Starts with no selection, so the panel does not claim to know the system the engine uses;
    // the first real choice posts it.
    choice(&u.cb_coords, FormComboBox, "cb_coords", "System", P, 12, 450, 240, 22, {{"XYZ", "Lat-Lon"}, 2}, -1,
           cb_coordsChange);
    choice(&u.cb_llxyConv, FormComboBox, "cb_llxyConv", "Lat/Lon Converter", P, 12, 494, 240, 22,
           {{"Raw (unprojected)", "Simple (cos(latitude))"}, 2}, -1, cb_llxyConvChange);
    radio(&u.Terrain, "Terrain", "Terrain", P, 270, 414, 130, {{"LOS", "No LOS", "OFF"}, 3}, 1, TerrainClick);

    group(&u.gb_radarpos, "gb_radarpos", "Radar Position", P, 4, 530, 396, 230);
    bar(&u.tb_posOffX, "tb_posOffX", "Offset X", P, 12, 560, 290, -100, 100, 0, posOffChange);
    bar(&u.tb_posOffY, "tb_posOffY", "Offset Y", P, 12, 604, 290, -100, 100, 0, posOffChange);
    button(&u.bt_offsetReset, "bt_offsetReset", "Reset", P, 310, 580, 82, bt_offsetResetClick);
    choice(&u.cb_radPosType, FormComboBox, "cb_radPosType", "", P, 12, 640, 90, 22, {{"XYZ", "Lat-Lon"}, 2}, -1, nullptr);
    edit(&u.tf_radPosX, "tf_radPosX", "X/lat", "", P, 150, 640, 80, nullptr);
    edit(&u.tf_radPosY, "tf_radPosY", "Y/lon", "", P, 276, 640, 80, nullptr);
    button(&u.bt_radPosEnter, "bt_radPosEnter", "Enter", P, 310, 672, 82, bt_radPosEnterClick);
    bar(&u.st_radarRange, "st_radarRange", "Radar Range", P, 12, 716, 290, 5, 300, 50, st_radarRangeChange);
    label(&u.lb_100km, "lb_100km", "100km", P, 310, 716, 60);

    radio(&u.Colorize, "Colorize", "Colorize", P, 4, 766, 130, {{"No", "Yes"}, 2}, 0, ColorizeClick);
    group(&u.gb_losacc, "gb_losacc", "LOS Accuracy", P, 140, 766, 260, 58);
    bar(&u.tb_LOSacc, "tb_LOSacc", "", P, 148, 790, 244, 1, 50, 5, tb_LOSaccChange);

    // Starts disabled, which agrees with the two offset bars at 0; posOffChange turns it on and
    // off from then on.
    u.OffsetTimer = FormTimer{"OffsetTimer", 100, false, OffsetTimerTimer};
    Forms_addTimer(&u.form, &u.OffsetTimer);
}

// One file group of the "Layers" page: caption, the file field, the two
// small buttons at its right edge, "Display".
struct LayerGroup {
    FormControl *group, *open, *clean, *field, *display;
    const char *groupName, *caption, *openName, *cleanName, *fieldName, *displayName;
    FormEvent onOpen, onClean, onDisplay;
    int height;
};

static void buildLayerGroup(const LayerGroup& g, int y) {
    const int P = PageLayers;
    group(g.group, g.groupName, g.caption, P, 4, y, 396, g.height);
    // Read-only, so the shown path comes from the handlers: the file dialog fills it and the clean
    // button empties it.
    edit(g.field, g.fieldName, "", "", P, 12, y + 22, 330, nullptr)->readOnly = true;
    // The two buttons sit 22 apart, so the usual height of 24 would make them overlap; 20 leaves a
    // gap of 2.
    button(g.open, g.openName, "@fileopen", P, 350, y + 16, 40, g.onOpen)->h = 20;
    button(g.clean, g.cleanName, "@undo", P, 350, y + 38, 40, g.onClean)->h = 20;
    check(g.display, g.displayName, "Display", P, 12, y + 48, 80, true, g.onDisplay);
}

static void buildLayersPage() {
    MainUi& u = s_ui;
    const int P = PageLayers;
    const LayerGroup groups[] = {
        {&u.gb_shore, &u.bt_shoreOpen, &u.bt_shoreClean, &u.tf_shoreFile, &u.cb_shoreDisplay, "gb_shore",
         "Coastlines", "bt_shoreOpen", "bt_shoreClean", "tf_shoreFile", "cb_shoreDisplay", bt_shoreOpenClick,
         bt_shoreCleanClick, cb_shoreDisplayClick, 110},
        {&u.gb_arcinf, &u.bt_arcinfOpen, &u.bt_arcinfClean, &u.tf_arcinfFile, &u.cb_arcinfDisplay, "gb_arcinf",
         "Arc/Info", "bt_arcinfOpen", "bt_arcinfClean", "tf_arcinfFile", "cb_arcinfDisplay", bt_arcinfOpenClick,
         bt_arcinfCleanClick, cb_arcinfDisplayClick, 76},
        {&u.gb_dted, &u.bt_dtedLoad, &u.bt_dtedClean, &u.tf_dtedFile, &u.cb_dtedDisplay, "gb_dted", "DTED",
         "bt_dtedLoad", "bt_dtedClean", "tf_dtedFile", "cb_dtedDisplay", bt_dtedLoadClick, bt_dtedCleanClick,
         cb_dtedDisplayClick, 76},
        {&u.gb_nav, &u.bt_navLoad, &u.bt_navClean, &u.tf_navFile, &u.cb_navDisplay, "gb_nav", "NavChart",
         "bt_navLoad", "bt_navClean", "tf_navFile", "cb_navDisplay", bt_navLoadClick, bt_navCleanClick,
         cb_navDisplayClick, 76},
        {&u.gb_gr, &u.bt_grLoad, &u.bt_grClean, &u.tf_grFile, &u.cb_grDisplay, "gb_gr", "Gate Ranges", "bt_grLoad",
         "bt_grClean", "tf_grFile", "cb_grDisplay", bt_grLoadClick, bt_grCleanClick, cb_grDisplayClick, 190},
        {&u.gb_opf, &u.bt_opfLoad, &u.bt_opfClean, &u.tf_opfFile, &u.cb_opfDisplay, "gb_opf", "OpenFlight",
         "bt_opfLoad", "bt_opfClean", "tf_opfFile", "cb_opfDisplay", bt_opfLoadClick, bt_opfCleanClick, nullptr, 76},
        {&u.gb_svg, &u.bt_svgLoad, &u.bt_svgClean, &u.tf_svgFile, &u.cb_svgDisplay, "gb_svg", "SVG", "bt_svgLoad",
         "bt_svgClean", "tf_svgFile", "cb_svgDisplay", bt_svgLoadClick, bt_svgCleanClick, nullptr, 76},
    };
    int y = 6;
    // The shore and gate-range groups hold extra controls, added after the loop, so their tops are
    // remembered while the groups are stacked.
    int shoreY = 0, grY = 0;
    for (const LayerGroup& g : groups) {
        buildLayerGroup(g, y);
        if (g.group == &u.gb_shore) shoreY = y;
        if (g.group == &u.gb_gr) grY = y;
        y += g.height + 6;
    }
    bar(&u.tb_shoreAcc, "tb_shoreAcc", "Accuracy", P, 110, shoreY + 76, 230, 1, 50, 10, tb_shoreAccChange);
    // Uses the position stored in the DTED group, so it must come after the loop has built that
    // group. The offset 48 puts the box level with "Display".
    check(&u.cb_dtedProcess, "cb_dtedProcess", "Process Echoes", P, 110, u.gb_dted.y + 48, 140, true, cb_dtedProcessClick);

    struct GateField {
        FormControl* field;
        const char *name, *caption, *text, *hint;
        int x, row;
    };
    // These start texts are what leadingNumber reads until someone types; strtod accepts the plus
    // sign, so "+180" gives 180. The rows lie 38 apart.
    const GateField fields[] = {
        {&u.tf_gr_min_agl, "tf_gr_min_agl", "min", "-180", "Minimum angle", 44, 0},
        {&u.tf_gr_max_agl, "tf_gr_max_agl", "max", "+180", "Maximum Angle", 156, 0},
        {&u.tf_gr_min_dist, "tf_gr_min_dist", "min", "0", "Min echo distance", 44, 1},
        {&u.tf_gr_max_dist, "tf_gr_max_dist", "max", "1000", "Max echo distance", 156, 1},
        {&u.tf_gr_sdw_min, "tf_gr_sdw_min", "min", "0", "Min echo distance", 44, 2},
        {&u.tf_gr_sdw_max, "tf_gr_sdw_max", "max", "1000", "End of shadow distance", 156, 2},
    };
    for (const GateField& f : fields)
        edit(f.field, f.name, f.caption, f.text, P, f.x, grY + 76 + 38 * f.row, 70, nullptr)->hint = f.hint;
    button(&u.bt_rgMakeLib, "bt_rgMakeLib", "Make Lib", P, 300, grY + 76, 90, bt_rgMakeLibClick);
    button(&u.bt_rgExtract, "bt_rgExtract", "Extract", P, 300, grY + 110, 90, bt_rgExtractClick);
    button(&u.bt_rgShadow, "bt_rgShadow", "Shadow", P, 300, grY + 144, 90, bt_rgShadowClick);

    // Not supported yet: the two groups stay disabled, with their reason in the field.
    for (FormControl* c : {&u.gb_opf, &u.bt_opfLoad, &u.bt_opfClean, &u.tf_opfFile, &u.cb_opfDisplay, &u.gb_svg,
                           &u.bt_svgLoad, &u.bt_svgClean, &u.tf_svgFile, &u.cb_svgDisplay})
        c->enabled = false;
    // Has to follow buildLayerGroup, which creates the field with an empty text.
    u.tf_opfFile.text = "Not supported yet";
    u.tf_svgFile.text = "Not supported yet";
}

static void buildDemosPage() {
    MainUi& u = s_ui;
    struct DemoGroup {
        FormControl *group, *on, *off;
        const char *groupName, *caption, *onName, *offName;
        FormEvent onClick;
    };
    const DemoGroup demos[] = {
        {&u.gb_demoAIF, &u.bt_demoAIF_ON, &u.Button2, "gb_demoAIF", "Arc-Info", "bt_demoAIF_ON", "Button2",
         bt_demoAIF_ONClick},
        {&u.gb_demoLX, &u.bt_demoLX_ON, &u.bt_demoOFF, "gb_demoLX", "Lumivex", "bt_demoLX_ON", "bt_demoOFF",
         bt_demoLX_ONClick},
        {&u.gb_demoBT, &u.bt_demoBeamTrace_on, &u.sButton2, "gb_demoBT", "Kestrom BeamTrace ", "bt_demoBeamTrace_on",
         "sButton2", bt_demoBeamTrace_onClick},
        {&u.gb_demoDTED, &u.bt_demoDTED_ON, &u.bt_demoOFF2, "gb_demoDTED", "DTED", "bt_demoDTED_ON", "bt_demoOFF2",
         bt_demoDTED_ONClick},
        {&u.gb_demoCoast, &u.bt_demoCoast_ON, &u.bt_demoOFF3, "gb_demoCoast", "Coast Line", "bt_demoCoast_ON",
         "bt_demoOFF3", bt_demoCoast_ONClick},
        {&u.gb_harbor, &u.bt_harborDemo_ON, &u.Button3, "gb_harbor", "Harbor", "bt_harborDemo_ON", "Button3",
         bt_harborDemo_ONClick},
    };
    int y = 10;
    for (const DemoGroup& d : demos) {
        group(d.group, d.groupName, d.caption, PageDemos, 20, y, 366, 70);
        button(d.on, d.onName, "ON", PageDemos, 40, y + 28, 110, d.onClick);
        // The panel tracks one engine at a time, so every OFF button has the same handler and
        // stops the running demonstration, whichever group it belongs to.
        button(d.off, d.offName, "OFF", PageDemos, 256, y + 28, 110, bt_demoOFFClick);
        y += 84;
    }
}

static void menuItem(FormMenuItem* item, const char* name, const char* menu, const char* caption, FormEvent onClick) {
    *item = FormMenuItem{name, menu, caption, onClick};
    // The form refers to the item by address, as MainForm_menuItem shows when it returns an entry
    // of that list, so the item must live as long as the form.
    Forms_addMenuItem(&s_ui.form, item);
}

static void buildMenu() {
    MainUi& u = s_ui;
    menuItem(&u.MM_Default, "MM_Default", "File", "Set Radar Engine", MM_DefaultClick);
    menuItem(&u.MM_Sep1, "MM_Sep1", "File", nullptr, nullptr);
    menuItem(&u.MM_Exit, "MM_Exit", "File", "Exit", MM_ExitClick);
    menuItem(&u.MM_UserManual, "MM_UserManual", "Help", "User Manual", MM_UserManualClick);
    menuItem(&u.References1, "References1", "Help", "References", References1Click);
    menuItem(&u.MM_Sep2, "MM_Sep2", "Help", nullptr, nullptr);
    menuItem(&u.MM_CheckUpdate, "MM_CheckUpdate", "Help", "Check for Updates", MM_CheckUpdateClick);
    menuItem(&u.MM_website, "MM_website", "Help", "See Website", MM_websiteClick);
}

void MainForm_create(const std::string& programDir) {
    // The reset comes first because it also empties programDir. It drops any engine pid too, so
    // calling this while an engine runs loses track of that process.
    s_main = MainState{};
    s_main.programDir = programDir;
    s_ui.form = Form{};
    Form& f = s_ui.form;
    f.name = "MainForm";
    f.caption = "Terux 4";
    f.width = 406;
    f.height = 930;
    f.minWidth = 374;
    f.minHeight = 783;
    f.left = 1000;
    f.top = 0;
    f.pages[0] = "Controls";
    f.pages[1] = "Modes";
    f.pages[2] = "Layers";
    f.pages[3] = "Demos";
    f.pageCount = 4;
    f.activePage = PageDemos;
    // The engine path is read in this event, not during creation, so the form must have been
    // activated before "On/Off" has a program to start.
    f.onActivate = MainForm_onActivate;
    f.onClose = MainForm_formClose;
    buildControlsPage();
    buildModesPage();
    buildLayersPage();
    buildDemosPage();
    buildMenu();
}

Form* MainForm_form() { return &s_ui.form; }
FormControl* MainForm_control(const char* name) { return Forms_find(&s_ui.form, name); }

FormMenuItem* MainForm_menuItem(const char* name) {
    for (int i = 0; i < s_ui.form.menuCount; i++)
        if (strcmp(s_ui.form.menu[i]->name, name) == 0) return s_ui.form.menu[i];
    return nullptr;
}

FormTimer* MainForm_offsetTimer() { return &s_ui.OffsetTimer; }
// A reference to the live value: a caller that needs the present path later must copy it, as an
// activation or a menu choice replaces it.
const std::string& MainForm_engineExePath() { return s_main.engineExePath; }
int MainForm_demoRunning() { return s_main.demoRunning; }
int MainForm_enginePid() { return s_main.enginePid; }

// ---- Form events

void MainForm_appIdle() {
    // Called again at each idle moment; the splash serves as the once-only mark, so after it is
    // closed the rest is skipped.
    if (!SplashForm_exists()) return;
    SplashForm_close();
    char caption[64];
    snprintf(caption, sizeof caption, "Terux %.1f.%d GUI - Hollowmere", kPanelVersion, kPanelBuild);
    Forms_setCaption(&s_ui.form, caption);
}

// default.db holds the engine path on its first line; trailing blanks and
// the line end are not part of it (a path may hold blanks). A missing or
// empty file gives the install directory's terux.
void MainForm_onActivate() {
    bt_refreshClick();
    std::string path;
    if (FILE* f = Plat_openText(installPath("\\default.db").c_str())) {
        // Takes up to 4095 characters of the first line. fgets keeps the line end, which the
        // trimming below removes.
        char line[4096];
        if (fgets(line, sizeof line, f)) path = line;
        fclose(f);
    }
    // Only the end is trimmed: "/opt/my engine/terux \r\n" becomes "/opt/my engine/terux". A line
    // of nothing but blanks finds no character and counts as empty.
    const size_t end = path.find_last_not_of(" \t\r\n");
    path = end == std::string::npos ? "" : path.substr(0, end + 1);
    // The default keeps its Windows-style separator, which is fine because launch resolves the
    // path before starting it.
    s_main.engineExePath = path.empty() ? MainForm_installDir() + "\\terux.exe" : path;
}

// Saves the default path too when none was chosen, so the next start finds it spelled out. An
// empty path writes an empty line, which MainForm_onActivate treats like a missing file.
void MainForm_formClose() { writeDefaultDb(); }
