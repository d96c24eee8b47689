// feeders_e2e_test.cpp -- each feeder program against a running terux: the
// program plays to its end (shortened with --batches and --speed), the
// engine takes every batch, and the echoes appear on its scope where their
// records place them; a click picks one; the command feed switches the
// display modes.
//
// Each engine draws on an X server of its own: on a screen shared with
// other tests the windows pile up at (0, 0) and a grab reads whatever lies
// on top. Every wait is on a condition with a generous deadline; the sweep
// turns at 30 rpm so that the bank's flash mode (one import per turn) and
// the lifetimes of the batches leave room.

#include "scope_run.h"

#include "records.h"
#include "shm.h"
#include "test_env.h"
#include "x_helpers.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <csignal>
#include <ctime>
#include <unistd.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kDeadlineMs = kScopeDeadlineMs;

void napMs(int ms) { ScopeRun_napMs(ms); }
long nowMs() { return ScopeRun_nowMs(); }

bool manyDiscPixels(const Grab& g) { return discPixels(g) > 50; }

}  // namespace

// ---- Each feeder to its end

TEST(FeedersEndToEnd, ShmTableFeedIsImportedAndShown) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_EQ(discPixels(run.grab()), 0);
    Feeder feeder;
    run.spawn(&feeder, "shm_table_feed", {"--batches", "3", "--speed", "4"});
    // A batch lives 10 s; the first one shows while the others wait.
    EXPECT_TRUE(run.watch(manyDiscPixels, &feeder));
    EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
    EXPECT_GE(run.bank->echoStamp, 3);
    // terux imports in flash mode: the last batch goes in after the next turn.
    EXPECT_TRUE(run.waitWord(&run.bank->echoesReady, 0)) << "the engine took the last batch";
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmRandomFeedIsImportedAndShown) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    // One batch per turn of the sweep (flash mode); each lives 5 s.
    Feeder feeder;
    run.spawn(&feeder, "shm_random_feed", {"--batches", "3"});
    EXPECT_TRUE(run.watch(manyDiscPixels, &feeder));
    EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
    EXPECT_GE(run.bank->echoStamp, 2);
    EXPECT_TRUE(run.waitWord(&run.bank->echoesReady, 0));
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, ShmTerrainFeedIsImported) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_EQ(run.play("shm_terrain_feed", {"--speed", "100"}), 0);
    // Its single commit goes in at the next turn.
    EXPECT_TRUE(run.waitWord(&run.bank->xEchoesReady, 0));
    EXPECT_EQ(run.bank->xEchoCount, 0) << "the engine empties the area it took";
    EXPECT_GE(run.bank->xEchoStamp, 1);
    EXPECT_EQ(run.engine.stop(), 0);
}

TEST(FeedersEndToEnd, UdpEchoAndListFeedsAreShown) {
    const char* programs[][3] = {{"udp_echo_feed", "--batches", "60"},
                                 {"udp_list_feed", "--speed", "20"}};
    for (auto& p : programs) {
        SCOPED_TRACE(p[0]);
        ScopeRun run;
        ASSERT_NO_FATAL_FAILURE(run.start());
        Feeder feeder;
        run.spawn(&feeder, p[0], {std::to_string(run.engine.port), p[1], p[2]});
        EXPECT_TRUE(run.watch([](const Grab& g) { return discPixels(g) > 20; }, &feeder));
        EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
        EXPECT_EQ(run.engine.stop(), 0);
    }
}

namespace {

// The beam and the ring and radial points it has just lit, all drawn in
// the base colour at full brightness; the grey rings and white labels,
// which stand still whatever the beam does, are left out.
std::vector<bool> litMask(const Grab& g) {
    std::vector<bool> lit(g.pixels.size());
    for (size_t i = 0; i < g.pixels.size(); i++) {
        const int r = (int)(g.pixels[i] >> 16) & 0xFF, gr = (int)(g.pixels[i] >> 8) & 0xFF, b = (int)g.pixels[i] & 0xFF;
        lit[i] = gr >= 140 && 10 * r <= 6 * gr && 10 * b <= 7 * gr;
    }
    return lit;
}

// Two pictures 700 ms apart in which the lit pixels stay where they are.
bool beamAtRest(ScopeRun& run, int* beamOut) {
    const std::vector<bool> a = litMask(run.grab());
    napMs(700);
    const std::vector<bool> b = litMask(run.grab());
    if (a.empty() || a.size() != b.size()) return false;
    int beam = 0, moved = 0;
    for (size_t i = 0; i < a.size(); i++) {
        beam += a[i] ? 1 : 0;
        moved += a[i] != b[i] ? 1 : 0;
    }
    *beamOut = beam;
    return beam > 50 && moved < beam / 10;
}

}  // namespace

TEST(FeedersEndToEnd, UdpCommandFeedStopsTheSweepAtItsEnd) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    int beam = 0;
    EXPECT_FALSE(beamAtRest(run, &beam)) << "the beam turns before the feed";
    EXPECT_EQ(run.play("udp_command_feed", {std::to_string(run.engine.port), "--speed", "20"}), 0);
    // Its last command sets the rotation speed to 0: the beam stays where
    // it stopped while the rings it lit fade.
    bool rest = false;
    for (long end = nowMs() + kDeadlineMs; !rest && nowMs() < end;) rest = beamAtRest(run, &beam);
    EXPECT_TRUE(rest) << beam << " lit pixels";
    EXPECT_EQ(run.engine.log().find("not recognized"), std::string::npos) << run.engine.log();
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Table targets on the PPI

namespace {

struct TablePlot {
    int         id;
    std::string name;
    float       azimuth;   // rad, as the engine imported it
    float       rangeKm;   // km, as the engine imported it
    double      x, y;      // window pixel of its centre
};

constexpr int    kTableTargets = 7;
constexpr int    kTableWindow = 600;    // pixels
constexpr float  kTableScaleKm = 70;    // km across the PPI radius: the farthest target is at 60 km
constexpr double kDiscRadius = 25;      // pixels: the module's disc is 50 screen units, two to a pixel

// Where the engine draws a plot: kilometres become screen units by
// radius / scale x zoom (radius = the window height in screen units, zoom
// 1) from the PPI centre (the window centre: the offset is 0); the GL view
// spans two screen units per pixel, y up.
void placePlot(TablePlot* p, int window, float scaleKm) {
    const double k = (double)window / scaleKm;
    const double sx = p->rangeKm * k * std::sin(p->azimuth), sy = p->rangeKm * k * std::cos(p->azimuth);
    p->x = window / 2.0 + sx / 2.0;
    p->y = window / 2.0 - sy / 2.0;
}

// The imported records of the bank: the engine rewrote each one in place as
// azimuth (rad) and range (km) from the radar.
std::vector<TablePlot> importedPlots(DBankHeader* bank) {
    std::vector<TablePlot> plots;
    const EchoRecord* area = DBank_echoArea(bank);
    for (int i = 0; i < kDBankMaxEchoes && (int)plots.size() < kTableTargets; i++) {
        const EchoRecord& r = area[i];
        if (r.id == 0 || r.coordKind != kCoordPolar) continue;
        TablePlot p{r.id, std::string(r.name, strnlen(r.name, sizeof r.name)), r.azimuth, r.range, 0, 0};
        placePlot(&p, kTableWindow, kTableScaleKm);
        plots.push_back(p);
    }
    return plots;
}

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Plots whose discs overlap, and the point their union is centred on (one
// disc, or two equal ones: the mean of the centres).
struct DiscGroup {
    std::vector<int> members;
    double cx, cy;
};

std::vector<DiscGroup> groupDiscs(const std::vector<TablePlot>& plots) {
    std::vector<DiscGroup> groups;
    std::vector<int> groupOf(plots.size(), -1);
    for (size_t i = 0; i < plots.size(); i++) {
        for (size_t j = 0; j < i && groupOf[i] < 0; j++)
            if (distance(plots[i].x, plots[i].y, plots[j].x, plots[j].y) < 2 * kDiscRadius + 8)
                groupOf[i] = groupOf[j];
        if (groupOf[i] < 0) {
            groupOf[i] = (int)groups.size();
            groups.push_back(DiscGroup{{}, 0, 0});
        }
        groups[groupOf[i]].members.push_back((int)i);
    }
    for (DiscGroup& g : groups) {
        for (int m : g.members) {
            g.cx += plots[m].x / g.members.size();
            g.cy += plots[m].y / g.members.size();
        }
    }
    return groups;
}

// Checks the picture against the plots; empty when every disc is where its
// record places it, else what is wrong. Lines, rings, inlays and names drawn
// over a disc take some of its pixels, so a disc counts as there when most
// of its inner part is disc-coloured; a disc that stands off by more than a
// few pixels leaves disc pixels outside all expected discs, and moves the
// centre of its group's pixels.
std::string checkDiscs(const Grab& g, const std::vector<TablePlot>& plots) {
    if (g.empty()) return "no picture";
    constexpr double kMargin = 4;   // pixels beyond the disc radius still counted as the disc
    char text[160];
    std::string wrong;
    for (const TablePlot& p : plots) {
        int in = 0, all = 0;
        for (int y = (int)(p.y - kDiscRadius); y <= (int)(p.y + kDiscRadius) + 1; y++)
            for (int x = (int)(p.x - kDiscRadius); x <= (int)(p.x + kDiscRadius) + 1; x++)
                if (distance(x + 0.5, y + 0.5, p.x, p.y) <= 0.7 * kDiscRadius) {
                    all++;
                    in += discAt(g, x, y) ? 1 : 0;
                }
        if (in < 0.5 * all) {
            snprintf(text, sizeof text, "%s: %d of %d inner pixels; ", p.name.c_str(), in, all);
            wrong += text;
        }
    }
    const double reach = kDiscRadius + kMargin;
    for (const DiscGroup& grp : groupDiscs(plots)) {
        double sx = 0, sy = 0, x0 = g.width, y0 = g.height, x1 = 0, y1 = 0;
        for (int m : grp.members) {
            x0 = std::min(x0, plots[m].x - reach);
            y0 = std::min(y0, plots[m].y - reach);
            x1 = std::max(x1, plots[m].x + reach);
            y1 = std::max(y1, plots[m].y + reach);
        }
        int n = 0;
        for (int y = (int)y0; y <= (int)y1; y++)
            for (int x = (int)x0; x <= (int)x1; x++) {
                if (!discAt(g, x, y)) continue;
                bool near = false;
                for (int m : grp.members) near = near || distance(x + 0.5, y + 0.5, plots[m].x, plots[m].y) <= reach;
                if (!near) continue;
                sx += x + 0.5;
                sy += y + 0.5;
                n++;
            }
        if (n == 0) continue;   // reported above
        const double off = distance(sx / n, sy / n, grp.cx, grp.cy);
        if (off > 2.0) {
            snprintf(text, sizeof text, "%s: centred %.1f px off; ", plots[grp.members[0]].name.c_str(), off);
            wrong += text;
        }
    }
    int stray = 0;
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++) {
            if (!discAt(g, x, y)) continue;
            bool near = false;
            for (const TablePlot& p : plots) near = near || distance(x + 0.5, y + 0.5, p.x, p.y) <= reach;
            stray += near ? 0 : 1;
        }
    if (stray > 20) {
        snprintf(text, sizeof text, "%d disc pixels away from every plot; ", stray);
        wrong += text;
    }
    return wrong;
}

}  // namespace

TEST(FeedersEndToEnd, ShmTableTargetsStandWhereTheirRecordsPlaceThemAndAClickSelectsOne) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(kTableWindow));
    ASSERT_TRUE(run.engine.post("Radar_setScale", 0, kTableScaleKm, kTableScaleKm));
    // One batch, then the records hold what the engine imported.
    ASSERT_EQ(run.play("shm_table_feed", {"--batches", "1", "--speed", "10"}), 0);
    ASSERT_TRUE(run.waitWord(&run.bank->echoesReady, 0));
    const std::vector<TablePlot> plots = importedPlots(run.bank);
    ASSERT_EQ((int)plots.size(), kTableTargets);
    for (const TablePlot& p : plots) {
        ASSERT_TRUE(p.x > kDiscRadius && p.x < kTableWindow - kDiscRadius && p.y > kDiscRadius &&
                    p.y < kTableWindow - kDiscRadius) << p.name << " lies off the window";
    }
    // A batch lives 10 s: the feeder goes on writing the same table (each
    // second) while the picture is looked at.
    Feeder keepAlive;
    run.spawn(&keepAlive, "shm_table_feed", {});
    std::string wrong;
    Grab last;
    const bool placed = run.watch([&](const Grab& g) {
        last = g;
        wrong = checkDiscs(g, plots);
        return wrong.empty();
    });
    if (!placed) dumpGrab(last, "feeders_e2e_table_failure.ppm");
    EXPECT_TRUE(placed) << wrong << "(last picture in feeders_e2e_table_failure.ppm)";

    // A left click on a plot selects it in the bank's header; one on the
    // empty sea selects none.
    for (const TablePlot& p : plots) {
        SCOPED_TRACE(p.name);
        run.click((int)p.x, (int)p.y);
        ASSERT_TRUE(run.waitWord(&run.bank->selectedEchoId, p.id)) << run.bank->selectedEchoId;
    }
    run.click(8, 8);
    EXPECT_TRUE(run.waitWord(&run.bank->selectedEchoId, -1)) << run.bank->selectedEchoId;
    EXPECT_EQ(run.bank->selectionChanged, 1);
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Display modes seen from outside

namespace {

// Lit by the engine's lines: rings, grids and radials are drawn in the base
// colour (green over red) or grey; the module's zones over the black sea
// are redder or bluer than green.
bool linePixel(int r, int g, int) { return g >= 20 && g >= r; }

// The A/R window's zoom box and scale ticks: dark red (0.7, 0, 0.08).
bool arRedPixel(int r, int g, int b) { return r >= 120 && g <= 40 && b <= 60; }

// Columns lit over at least 80 % of the middle nine tenths of the height:
// the B-scope's azimuth lines. The PPI has at most its vertical radial and
// the beam, the A/R window its range axis over less than half the height.
int fullHeightColumns(const Grab& g) {
    const int y0 = g.height / 20, y1 = g.height - g.height / 20;
    int columns = 0;
    for (int x = 0; x < g.width; x++) {
        int lit = 0;
        for (int y = y0; y < y1; y++) lit += linePixel(g.r(x, y), g.g(x, y), g.b(x, y)) ? 1 : 0;
        columns += lit * 5 >= (y1 - y0) * 4 ? 1 : 0;
    }
    return columns;
}

// The PPI's bearing ring: grey, three pixels wide, always drawn in full.
bool greyPixel(int r, int g, int b) {
    return r >= 100 && g >= 100 && b >= 100 && std::max({r, g, b}) - std::min({r, g, b}) <= 40;
}

// Circles round the window centre (the PPI centre) drawn in grey over 90 %
// of their length. A radius counts as drawn at an angle when a pixel within
// one pixel of it is grey. The range rings fade between two passes of the
// sweep; the bearing ring stays.
int greyRingsRoundTheCentre(const Grab& g) {
    constexpr int kAngles = 720;
    const double cx = g.width / 2.0, cy = g.height / 2.0;
    const int outer = (int)(0.5 * std::min(g.width, g.height)) - 2;
    int rings = 0;
    bool inRing = false;
    for (int radius = 10; radius < outer; radius++) {
        int drawn = 0;
        for (int k = 0; k < kAngles; k++) {
            const double a = 2.0 * M_PI * k / kAngles;
            bool any = false;
            for (int d = -1; d <= 1 && !any; d++) {
                const int x = (int)(cx + (radius + d) * std::sin(a)), y = (int)(cy - (radius + d) * std::cos(a));
                any = g.inside(x, y) && greyPixel(g.r(x, y), g.g(x, y), g.b(x, y));
            }
            drawn += any ? 1 : 0;
        }
        const bool ring = drawn * 10 >= kAngles * 9;
        rings += ring && !inRing ? 1 : 0;
        inRing = ring;
    }
    return rings;
}

// The display mode a picture shows: 3 the A/R window, 4 the B-scope, 2 the
// PPI with its bearing ring, 0 none of these (no picture yet).
int modeShown(const Grab& g) {
    if (g.empty()) return 0;
    const int red = XHelp_count(g.pixels, arRedPixel);
    const int columns = fullHeightColumns(g);
    const int rings = greyRingsRoundTheCentre(g);
    if (red >= 300) return 3;
    if (columns >= 20) return 4;
    if (rings >= 1) return 2;
    return 0;
}

}  // namespace

TEST(FeedersEndToEnd, UdpCommandFeedSwitchesTheDisplayModesAsItPlays) {
    ScopeRun run;
    ASSERT_NO_FATAL_FAILURE(run.start());
    EXPECT_TRUE(run.watch([](const Grab& g) { return modeShown(g) == 2; })) << "terux starts in the PPI";
    // At 4 times its pace each mode stands 2.5 s.
    Feeder feeder;
    run.spawn(&feeder, "udp_command_feed", {std::to_string(run.engine.port), "--speed", "4"});
    std::vector<int> seen;                // modes in the order they came, each once in a row
    std::vector<bool> whilePlaying;       // the feed was still running when it came
    std::string pictures;                 // what each picture showed, for a failure
    int candidate = 0;
    run.watch([&](const Grab& g) {
        const int mode = modeShown(g);
        pictures += (char)('0' + mode);
        // A mode counts once two pictures in a row show it.
        if (mode != 0 && mode == candidate && (seen.empty() || seen.back() != mode)) {
            seen.push_back(mode);
            whilePlaying.push_back(!feeder.hasEnded());
        }
        candidate = mode;
        return seen.size() >= 4 || (seen.size() == 3 && seen[0] == 3);
    }, &feeder, 3000);
    std::string order;
    for (int m : seen) order += std::to_string(m) + " ";
    // The PPI before the feed's first command may come too late to be seen.
    if (!seen.empty() && seen[0] == 2) {
        seen.erase(seen.begin());
        whilePlaying.erase(whilePlaying.begin());
    }
    ASSERT_EQ(seen, (std::vector<int>{3, 4, 2})) << "modes seen: " << order << "; pictures: " << pictures;
    EXPECT_TRUE(whilePlaying[0] && whilePlaying[1]) << "A/R and B-scope come while the feed plays";
    EXPECT_EQ(feeder.finish(kDeadlineMs), 0);
    EXPECT_EQ(run.engine.log().find("not recognized"), std::string::npos) << run.engine.log();
    EXPECT_EQ(run.engine.stop(), 0);
}

// ---- Command lines, waits and stop signals, without an engine

static const char* const kFeederPrograms[] = {"shm_random_feed",  "shm_table_feed", "shm_terrain_feed",
                                              "udp_command_feed", "udp_echo_feed",  "udp_list_feed"};

// Each program's usage is its own: its name, the port for the UDP feeders,
// and what --batches and --speed do for it. --help ends with 0, a bad
// argument with the clients' failure result.
TEST(FeedersUsage, HelpPrintsTheProgramsOwnUsageAndBadArgumentsAreRefused) {
    const std::string dir = TestEnv_scratchDir();
    for (const char* program : kFeederPrograms) {
        SCOPED_TRACE(program);
        const bool udp = strncmp(program, "udp_", 4) == 0;
        const std::string out = dir + "/" + program + ".txt";
        pid_t pid = TestEnv_spawn(TestEnv_program(program), {}, {"--help"}, out);
        EXPECT_EQ(TestEnv_waitExit(pid, 10000), 0);
        const std::string usage = TestEnv_readFile(out);
        const std::string first = std::string("usage: ") + program + (udp ? " [port]" : "") +
                                  " [--batches N] [--speed F]\n";
        EXPECT_EQ(usage.rfind(first, 0), 0u) << usage;
        EXPECT_NE(usage.find("  --batches N   "), std::string::npos) << usage;
        EXPECT_NE(usage.find("  --speed F     play F times faster"), std::string::npos) << usage;
        pid = TestEnv_spawn(TestEnv_program(program), {}, {"--batches", "zero"}, out);
        EXPECT_EQ(TestEnv_waitExit(pid, 10000), 255);
        EXPECT_NE(TestEnv_readFile(out).find(first), std::string::npos);
    }
}

static long long cpuTicks(pid_t pid) {
    const std::string stat = TestEnv_readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    long long utime = 0, stime = 0;
    // Fields after the command: state is field 3; utime and stime are 14 and 15.
    if (sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime,
               &stime) != 2)
        return -1;
    return utime + stime;
}

static bool pathGone(void* path) { return access(static_cast<std::string*>(path)->c_str(), F_OK) != 0; }
static bool pathThere(void* path) { return !pathGone(path); }

// With no engine to take its batch the random feed waits on the ready word:
// it sleeps between looks instead of spinning a core, and a SIGTERM or a
// SIGINT ends it through its normal exit, so the segments it made go too.
TEST(FeedersUsage, AWaitingFeederSleepsAndASignalReleasesItsSegments) {
    const int signals[] = {SIGTERM, SIGINT};
    for (int sig : signals) {
        SCOPED_TRACE(sig);
        const std::string dir = TestEnv_scratchDir();
        const int ringKey = TestEnv_uniqueKey(), bankKey = TestEnv_uniqueKey();
        const std::vector<std::string> env = {"TRX_CTRL_SHMKEY=" + TestEnv_hexKey(ringKey),
                                              "TRX_BANK_SHMKEY=" + TestEnv_hexKey(bankKey)};
        const pid_t pid = TestEnv_spawn(TestEnv_program("shm_random_feed"), env, {}, dir + "/console.txt");
        std::string bank = "/dev/shm/" + std::to_string(bankKey);
        std::string ring = "/dev/shm/" + std::to_string(ringKey);
        ASSERT_TRUE(TestEnv_waitFor(pathThere, &bank, 10000));
        std::string console = dir + "/console.txt";
        auto firstBatch = [](void* path) {
            return TestEnv_readFile(*static_cast<std::string*>(path)).find("0 Outputing ent999") != std::string::npos;
        };
        ASSERT_TRUE(TestEnv_waitFor(firstBatch, &console, 10000));
        napMs(300);   // past the batch pause, into the wait
        const long long before = cpuTicks(pid);
        const auto t0 = std::chrono::steady_clock::now();
        napMs(1000);
        const long long used = cpuTicks(pid) - before;
        const double wallTicks =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * sysconf(_SC_CLK_TCK);
        EXPECT_LT((double)used, 0.5 * wallTicks) << "the wait spins";
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(TestEnv_waitExit(pid, 5000), 128 + sig);
        EXPECT_TRUE(pathGone(&bank)) << "the bank stayed behind";
        EXPECT_TRUE(pathGone(&ring)) << "the ring stayed behind";
    }
}
