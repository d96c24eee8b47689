// sample_programs_test.cpp -- the six sample programs end to end, each on
// an X server of its own: the window opens at the client size that
// TERUX_WINSIZE leaves, under its title; the picture shows the module's
// labels (which go with the text labels); the program ends on Escape, a
// close request, 'q' (popup_sample) and a cleared running word, each with
// its exit code; a left click in popup_sample picks the echo under the
// pointer; corvo_demo follows the sweep that another process writes into
// the bank, and a terux_demo started after it runs its own sweep again.
//
// Every wait is on a condition with a generous deadline.

#include "engine_process.h"

#include "client_helpers.h"
#include "records.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kDeadlineMs = 30000;
constexpr int kClientW = 400;            // the client area TERUX_WINSIZE asks for
constexpr int kClientH = 300;
const char* kWinSize = "TERUX_WINSIZE=407x327";

void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

bool whitePixel(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool amberPixel(int r, int g, int b) { return r > 120 && g > 60 && g < r && b < 40; }
bool brightGreenPixel(int r, int g, int b) { return g > 120 && g > r + 30 && g > b + 30; }

// One program on its own X server, its window found and its bank attached.
struct ProgramRun {
    EngineProcess engine;
    unsigned long window = 0;
    int width = 0, height = 0;
    DBankHeader* bank = nullptr;

    ~ProgramRun() {
        XHelp_useDisplay(nullptr);
        if (bank) Shm_detach(bank);
    }
    void start(const char* program, const char* winSize = kWinSize, int screen = kClientW) {
        engine.size = screen;   // the server's screen is a little larger
        engine.ownDisplay = true;
        ASSERT_TRUE(engine.start({winSize}, program)) << TestEnv_readFile(engine.dir + "/console.txt");
        ASSERT_TRUE(XHelp_useDisplay(engine.server.name.c_str()));
        XWindowInfo w{0, 0, 0, ""};
        for (long end = nowMs() + kDeadlineMs; !w.id && nowMs() < end; napMs(20)) w = XHelp_findWindow(engine.pid);
        ASSERT_NE(w.id, 0u);
        window = w.id;
        width = w.width;
        height = w.height;
        title = w.title;
        bank = (DBankHeader*)Shm_attachOrCreate(kDBankSize, engine.bankKey);
        ASSERT_NE(bank, nullptr);
    }
    std::string title;
    // Lit pixels of `pred` in a rectangle of the window.
    int count(int x0, int y0, int x1, int y1, bool (*pred)(int, int, int)) {
        const std::vector<uint32_t> px = XHelp_grab(window, width, height);
        if (px.empty()) return -1;
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); y++)
            for (int x = std::max(0, x0); x < std::min(width, x1); x++) {
                const uint32_t p = px[(size_t)y * width + x];
                n += pred((int)(p >> 16) & 0xFF, (int)(p >> 8) & 0xFF, (int)p & 0xFF) ? 1 : 0;
            }
        return n;
    }
    // Waits until the rectangle holds more (or, with `fewer`, at most) than
    // `n` pixels of `pred`.
    bool waitCount(int x0, int y0, int x1, int y1, bool (*pred)(int, int, int), int n, bool fewer = false) {
        for (long end = nowMs() + kDeadlineMs; nowMs() < end; napMs(50)) {
            const int c = count(x0, y0, x1, y1, pred);
            if (c >= 0 && (fewer ? c <= n : c > n)) return true;
        }
        return false;
    }
    bool waitWord(const int32_t* word, int32_t value) {
        for (long end = nowMs() + kDeadlineMs; nowMs() < end; napMs(10))
            if (DBank_loadWord(word) == value) return true;
        return false;
    }
    bool waitFloat(const float* word, float value) {
        for (long end = nowMs() + kDeadlineMs; nowMs() < end; napMs(10)) {
            float v;
            __atomic_load(word, &v, __ATOMIC_ACQUIRE);
            if (std::fabs(v - value) < 1e-4f) return true;
        }
        return false;
    }
};

}  // namespace

// ---- Window, labels and the running word

struct LabelCase {
    const char* program;
    const char* title;        // the start of the window title
    int x0, y0, x1, y1;       // where the module's white label stands
};
static const LabelCase kLabels[] = {
    // 50 units in from the left and 100 down from the top: pixels (25, 50).
    {"sector_sample", "Terux 4.3.1 - ", 20, 38, 200, 56},
    // 50 in and 50 up from the bottom: pixels (25, 275).
    {"code_sample", "Terux 4.3.1 - ", 20, 260, 80, 280},
    // The branding lines, 100 and 130 units down.
    {"corvo_demo", "Terux 4.3.1 - ", 20, 38, 140, 72},
    {"vostrel_demo", "Terux 4.3.1 - ", 20, 38, 140, 72},
    {"terux_demo", "Terux 4.3.1 - ", 20, 38, 140, 72},
};

// Each opens at the client size asked for, shows its label while labels are
// on and not after "Radar_displayUnits" 0, and stops when the running word
// is cleared, with exit code 0.
TEST(SamplePrograms, OpenAtTheirSizeShowTheirLabelsAndStopOnTheRunningWord) {
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.program);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start(c.program));
        EXPECT_EQ(run.width, kClientW);
        EXPECT_EQ(run.height, kClientH);
        EXPECT_EQ(run.title.rfind(c.title, 0), 0u) << run.title;
        EXPECT_EQ(XHelp_windowClass(run.window), "Terux");
        EXPECT_TRUE(run.waitCount(c.x0, c.y0, c.x1, c.y1, whitePixel, 30)) << "the label";
        ASSERT_TRUE(run.engine.post("Radar_displayUnits", 0));
        EXPECT_TRUE(run.waitCount(c.x0, c.y0, c.x1, c.y1, whitePixel, 3, true)) << "gone with the labels";
        EXPECT_EQ(run.engine.stop(), 0);
    }
}

// The sector view: amber rings, radials and beam about a centre at -0.85
// of the view height (pixel row 150 + 0.85 x 150 = 277), nothing amber
// below the centre's side of the sector.
TEST(SamplePrograms, SectorSampleDrawsTheAmberSector) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("sector_sample"));
    EXPECT_TRUE(run.waitCount(0, 0, kClientW, kClientH, amberPixel, 200));
    EXPECT_TRUE(run.waitCount(185, 262, 215, 280, amberPixel, 10)) << "the lines meet at the centre";
    EXPECT_EQ(run.engine.stop(), 0);
}

struct EndCase { const char* name; bool (*send)(unsigned long); };

// Escape and a close request end the width-by-height programs through
// their shutdown: exit 0, the running word left at 1.
TEST(SamplePrograms, EscapeAndCloseEndTheSizedPrograms) {
    const EndCase cases[] = {{"Escape", XHelp_sendEscape}, {"close", XHelp_sendClose}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start("code_sample"));
        ASSERT_TRUE(c.send(run.window));
        EXPECT_EQ(run.engine.waitExit(kDeadlineMs), 0);
        EXPECT_EQ(run.engine.ring->engineRunning, 1);
    }
}

// A text that leaves no window falls back to 1000x1000 with a warning.
TEST(SamplePrograms, UnusableSizeFallsBackToTheDefault) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("terux_demo", "TERUX_WINSIZE=5x600", 1000));
    EXPECT_EQ(run.width, 993);
    EXPECT_EQ(run.height, 973);
    EXPECT_NE(TestEnv_readFile(run.engine.dir + "/console.txt").find("TERUX_WINSIZE \"5x600\""), std::string::npos);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(SamplePrograms, WithoutADisplayTheyEndWithAMessageAndCodeOne) {
    for (const char* program : {"sector_sample", "popup_sample"}) {
        SCOPED_TRACE(program);
        const std::string dir = TestEnv_scratchDir();
        const std::vector<std::string> env = {"DISPLAY=:59999", "TERUX_DIR=" + dir, kWinSize,
                                              "TRX_CTRL_SHMKEY=" + TestEnv_hexKey(TestEnv_uniqueKey()),
                                              "TRX_BANK_SHMKEY=" + TestEnv_hexKey(TestEnv_uniqueKey())};
        const pid_t pid = TestEnv_spawn(TestEnv_program(program), env, {}, dir + "/console.txt");
        EXPECT_EQ(TestEnv_waitExit(pid, kDeadlineMs), 1);
        EXPECT_NE(TestEnv_readFile(dir + "/console.txt").find("display"), std::string::npos)
            << TestEnv_readFile(dir + "/console.txt");
    }
}

// ---- popup_sample

TEST(SamplePrograms, PopupSampleOpensAtItsClientSize) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("popup_sample"));
    EXPECT_EQ(run.width, kClientW);
    EXPECT_EQ(run.height, kClientH);
    EXPECT_EQ(run.title, "Terux 1.6 - Popup Sample");
    EXPECT_EQ(run.engine.stop(), 1) << "every stop of popup_sample ends with 1";
}

// 'q', Escape and a close request end it with code 1; what it logged is on
// the disk.
TEST(SamplePrograms, PopupSampleEndsWithCodeOneAndKeepsItsLog) {
    const struct { const char* name; bool (*send)(unsigned long); } cases[] = {
        {"q", [](unsigned long w) { return XHelp_sendKey(w, XK_q); }},
        {"Escape", XHelp_sendEscape},
        {"close", XHelp_sendClose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        ASSERT_NO_FATAL_FAILURE(run.start("popup_sample"));
        ASSERT_TRUE(run.engine.post("noSuchCommand"));
        ASSERT_TRUE(run.engine.waitForLog("RControl_process(noSuchCommand) not recognized!"));
        ASSERT_TRUE(c.send(run.window));
        EXPECT_EQ(run.engine.waitExit(kDeadlineMs), 1);
        EXPECT_NE(run.engine.log().find("not recognized"), std::string::npos);
    }
}

namespace {

// Files one echo 200 km east of the radar and waits until the engine took
// it (flash import: at the next turn of the sweep, turned fast here).
void fileEastEcho(ProgramRun& run, int id) {
    ASSERT_TRUE(run.engine.post("Runtime_setRotationSpeed", 60));
    EchoRecord* rec = DBank_findOrAppendEcho(run.bank, id);
    ASSERT_NE(rec, nullptr);
    rec->id = id;
    DBank_setEchoPolar(rec, (float)(M_PI / 2), 0.0f, 200000.0f);
    DBank_setEchoName(rec, "PICKME");
    rec->intensity = 1.0f;
    rec->length = 20.0f;
    rec->width = 10.0f;
    rec->lifetime = 600;
    DBank_commitEchoes(run.bank, 1);
    ASSERT_TRUE(run.waitWord(&run.bank->echoesReady, 0));
}

void click(ProgramRun& run, int x, int y) {
    XHelp_sendButton(run.window, x, y, 1, true);
    XHelp_sendButton(run.window, x, y, 1, false);
}

}  // namespace

// The engine's view is the client area, two units a pixel: the echo 200 km
// east with the default 300 km across the radius of 300 units stands 200
// units, 100 pixels, right of the centre, on the centre's row (the frame
// taken off the engine size once more would put a click there 13 pixels
// below it, beyond the pick's reach).
TEST(SamplePrograms, PopupSampleLeftClickPicksTheEchoUnderThePointer) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("popup_sample"));
    const int id = 4711;
    ASSERT_NO_FATAL_FAILURE(fileEastEcho(run, id));
    click(run, kClientW / 2 + 100, kClientH / 2);
    EXPECT_TRUE(run.waitWord(&run.bank->selectedEchoId, id)) << run.bank->selectedEchoId;
    click(run, 10, 10);
    EXPECT_TRUE(run.waitWord(&run.bank->selectedEchoId, -1)) << "a click on nothing selects none";
    EXPECT_EQ(run.engine.stop(), 1);
}

// After a resize to 500 x 400 the engine is told the new client area: the
// radius is 400 units, so the echo stands 267 units, 133 pixels, right of
// the new centre.
TEST(SamplePrograms, PopupSampleFollowsItsWindowSize) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("popup_sample", kWinSize, 520));
    const int id = 815;
    ASSERT_NO_FATAL_FAILURE(fileEastEcho(run, id));
    ASSERT_TRUE(XHelp_resizeWindow(run.window, 500, 400));
    XWindowInfo w{0, 0, 0, ""};
    for (long end = nowMs() + kDeadlineMs; nowMs() < end && !(w.width == 500 && w.height == 400); napMs(20))
        w = XHelp_findWindow(run.engine.pid);
    ASSERT_EQ(w.width, 500);
    ASSERT_EQ(w.height, 400);
    // A click there picks only once the engine has taken the new size.
    for (long end = nowMs() + kDeadlineMs; run.bank->selectedEchoId != id && nowMs() < end; napMs(100))
        click(run, 250 + 133, 200);
    EXPECT_EQ(run.bank->selectedEchoId, id);
    EXPECT_EQ(run.engine.stop(), 1);
}

// ---- corvo_demo's external sweep

// The test writes the words a raw-data feeder writes: the engine's beam
// (published in the header) goes where the angle says and a completed turn
// is taken once. A terux_demo started on the same bank afterwards writes
// its own choice and turns its beam itself.
TEST(SamplePrograms, CorvoDemoFollowsTheBanksSweepAndTeruxDemoRunsItsOwnAfterIt) {
    ProgramRun corvo;
    ASSERT_NO_FATAL_FAILURE(corvo.start("corvo_demo"));
    DBankHeader* bank = corvo.bank;
    // The engine lays the bank out and its module's init then asks for the
    // external sweep: only from then on do the words written here stay.
    ASSERT_TRUE(corvo.waitWord(&bank->externalSweep, 1));
    for (float angle : {1.0f, -2.0f, 0.25f}) {
        SCOPED_TRACE(angle);
        DBank_setExternalSweepAngle(bank, angle);
        EXPECT_TRUE(corvo.waitFloat(&bank->sweepAngle, angle)) << bank->sweepAngle;
    }
    DBank_storeShort(&bank->turnDone, 1);
    for (long end = nowMs() + kDeadlineMs; DBank_loadShort(&bank->turnDone) != 0 && nowMs() < end;) napMs(10);
    EXPECT_EQ(DBank_loadShort(&bank->turnDone), 0);
    EXPECT_EQ(corvo.engine.stop(), 0);

    // The bank lives on in this process, its external-sweep word still 1.
    ASSERT_EQ(DBank_loadWord(&bank->externalSweep), 1);
    ProgramRun demo;
    demo.engine.bankKey = corvo.engine.bankKey;
    ASSERT_NO_FATAL_FAILURE(demo.start("terux_demo"));
    EXPECT_TRUE(demo.waitWord(&bank->externalSweep, 0));
    float first;
    __atomic_load(&bank->sweepAngle, &first, __ATOMIC_ACQUIRE);
    bool moved = false;
    for (long end = nowMs() + kDeadlineMs; !moved && nowMs() < end; napMs(20)) {
        float now;
        __atomic_load(&bank->sweepAngle, &now, __ATOMIC_ACQUIRE);
        moved = std::fabs(now - first) > 0.05f && std::fabs(now - 0.25f) > 0.05f;
    }
    EXPECT_TRUE(moved) << "its own sweep, not the bank's angle";
    EXPECT_EQ(demo.engine.stop(), 0);
}

// One video line as a raw-data feeder commits it, at 97 degrees (clear of
// the radials), 1 to 8 km: corvo_demo draws it in the base colour along
// that bearing. Its view shows 9 km over 150 pixels from the centre.
TEST(SamplePrograms, CorvoDemoDrawsTheReplayedVideo) {
    ProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.start("corvo_demo"));
    DBankHeader* bank = run.bank;
    ASSERT_TRUE(run.waitWord(&bank->externalSweep, 1));
    DBank_setExternalSweepAngle(bank, -1.5f);   // the beam out of the way, to the west
    const int x0 = 215, y0 = 150, x1 = 335, y1 = 172;
    ASSERT_TRUE(run.waitFloat(&bank->sweepAngle, -1.5f));
    const int before = run.count(x0, y0, x1, y1, brightGreenPixel);
    VideoSample* area = DBank_videoArea(bank);
    const int samples = 71;
    for (int i = 0; i < samples; i++) area[i] = VideoSample{1000.0f + 100.0f * (float)i, 100.0f};
    bank->videoCount = samples;
    bank->videoAzimuth = (float)(97.0 * M_PI / 180.0);
    DBank_commitVideoLine(bank, 1);
    ASSERT_TRUE(run.waitWord(&bank->videoLineReady, 0)) << "the engine took the line";
    EXPECT_TRUE(run.waitCount(x0, y0, x1, y1, brightGreenPixel, before + 40)) << before;
    EXPECT_EQ(run.engine.stop(), 0);
}
