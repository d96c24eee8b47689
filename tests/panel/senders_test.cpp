// senders_test.cpp -- every sender posts its command name and exactly the
// fields of its parameter list, the settings-done handshake of
// send_endSettings, and the panel's ring helpers.
//
// The table below is written out by hand from the senders' parameter lists,
// independently of commands.def: it also checks that the dispatcher's shape
// of each command (the command list) reads the fields the sender fills.
#include "senders.h"

#include "commands_list.h"
#include "rcontrol.h"
#include "shm.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Argument values of the table: distinct per field, so a value posted into
// the wrong field shows.
constexpr int kI = 7, kKind = 2, kType = 3, kMinDist = 100, kMaxDist = 2000;
constexpr float kF = 1.25f, kA = -1.5f, kB = 2.5f, kR = 0.25f, kG = 0.5f, kBl = 0.75f;
constexpr float kX = 44.1f, kY = 9.8f, kZ = 3.5f;
const char* const kFile = "Data\\ArcInfo\\airport.geo";

struct Expected {
    int fields;              // CommandField bits the sender fills
    int i0, i1;
    float f0, f1, f2;
    const char* s0;          // null: s0 left as it was
};

const Expected kNone     = {0, 0, 0, 0, 0, 0, nullptr};
const Expected kInt      = {CommandFieldI0, kI, 0, 0, 0, 0, nullptr};
const Expected kFloat    = {CommandFieldF0, 0, 0, kF, 0, 0, nullptr};
const Expected kTwo      = {CommandFieldF0 | CommandFieldF1, 0, 0, kA, kB, 0, nullptr};
const Expected kColor    = {CommandFieldF0 | CommandFieldF1 | CommandFieldF2, 0, 0, kR, kG, kBl, nullptr};
const Expected kCoords   = {CommandFieldI0 | CommandFieldF0 | CommandFieldF1 | CommandFieldF2,
                            kKind, 0, kX, kY, kZ, nullptr};
const Expected kFileOnly = {CommandFieldS0, 0, 0, 0, 0, 0, kFile};
const Expected kFileType = {CommandFieldS0 | CommandFieldI0, kType, 0, 0, 0, 0, kFile};
const Expected kExtract  = {CommandFieldF0 | CommandFieldF1 | CommandFieldI0 | CommandFieldI1,
                            kMinDist, kMaxDist, kA, kB, 0, nullptr};

struct SenderCase {
    const char* name;
    std::function<int()> send;
    Expected expected;
};

#define NONE_(n)   {#n, [] { return send_##n(); }, kNone}
#define INT_(n)    {#n, [] { return send_##n(kI); }, kInt}
#define FLOAT_(n)  {#n, [] { return send_##n(kF); }, kFloat}
#define TWO_(n)    {#n, [] { return send_##n(kA, kB); }, kTwo}
#define COLOR_(n)  {#n, [] { return send_##n(kR, kG, kBl); }, kColor}
#define COORDS_(n) {#n, [] { return send_##n(kKind, kX, kY, kZ); }, kCoords}
#define FILE_(n)   {#n, [] { return send_##n(kFile); }, kFileOnly}
#define FTYPE_(n)  {#n, [] { return send_##n(kFile, kType); }, kFileType}
#define EXTRACT_(n) {#n, [] { return send_##n(kA, kB, kMinDist, kMaxDist); }, kExtract}

const SenderCase kSenders[] = {
    NONE_(Runtime_reset), NONE_(endSettings), NONE_(Runtime_setRealTime),
    NONE_(Runtime_setAsynchronous), NONE_(Runtime_clearNoise), NONE_(DBank_clearAll),
    NONE_(DBank_setFlashMode), NONE_(DBank_setIncrementalMode), NONE_(DBank_setStrictMode),
    NONE_(DBank_setLooseMode), NONE_(CoastDb_freeMem), NONE_(ArcInfDb_freeMem),
    NONE_(DtedDb_setMinMax), NONE_(DtedDb_freeMem), NONE_(DtedDb_rebuildAll),
    NONE_(NavChartDb_freeMem), NONE_(RangeGateDb_freeMem), NONE_(RangeGateDb_saveLib),

    INT_(Runtime_setRadarMode), INT_(Runtime_setEchoDrawMode), INT_(Runtime_setDecay),
    INT_(Runtime_setRotationSpeed), INT_(Runtime_smoothLines), INT_(Runtime_showInfos),
    INT_(Runtime_showIncrust), INT_(Runtime_showHTrack), INT_(Runtime_setHTrackDuration),
    INT_(Runtime_setAccuracy), INT_(DBank_showXEchos), INT_(Radar_colorize),
    INT_(Radar_displayUnits), INT_(Radar_setCoordType), INT_(Radar_setLatLonConverter),
    INT_(Wiper_setrSign), INT_(Wiper_display), INT_(Wiper_setMode), INT_(Radial_setMode),
    INT_(Radial_setNbLines), INT_(CRing_set), INT_(ARing_set), INT_(Grid_setMode),
    INT_(CGrid_setNbRings), INT_(CoastDb_display), INT_(ArcInfDb_display),
    INT_(DtedDb_display), INT_(DtedDb_setMode), INT_(DtedDb_process),
    INT_(NavChartDb_display), INT_(RangeGateDb_display),

    FLOAT_(Radar_setEchoMag), FLOAT_(Runtime_setFrequency), FLOAT_(Runtime_setNoise),
    FLOAT_(Runtime_setRotationOffset), FLOAT_(Runtime_setContrast),
    FLOAT_(Runtime_setGridContrast), FLOAT_(DBank_setResolution), FLOAT_(Radar_updateRange),
    FLOAT_(Radar_setXOffset), FLOAT_(Radar_setYOffset), FLOAT_(Radar_changeScale),
    FLOAT_(Radar_setDecay), FLOAT_(PPIMode_setDecay), FLOAT_(PPIMode_setXOffset),
    FLOAT_(PPIMode_setYOffset), FLOAT_(Wiper_setBeamOffset), FLOAT_(Wiper_setIncrement),
    FLOAT_(Radial_setDecay), FLOAT_(CGrid_setDecay), FLOAT_(ARMode_setWinPos),
    FLOAT_(ARMode_setWinSize), FLOAT_(ARMode_setPower), FLOAT_(CoastDb_setAccuracy),
    FLOAT_(DtedDb_setAccuracy), FLOAT_(DtedDb_setLosAccuracy), FLOAT_(RangeGateDb_mean_dB),
    FLOAT_(RangeGateDb_range_dB),

    TWO_(Radar_setRanges), TWO_(Radar_setScale), TWO_(Wiper_setAperture),
    COLOR_(Runtime_setBaseColor),
    COORDS_(Radar_setCoordinates), COORDS_(Radar_updateCoordinates),
    FILE_(CoastDb_load), FILE_(ArcInfDb_load), FILE_(DtedDb_load), FILE_(NavChartDb_load),
    FILE_(RangeGateDb_loadLib),
    FTYPE_(RangeGateDb_load),
    EXTRACT_(RangeGateDb_saveDot), EXTRACT_(RangeGateDb_saveSdw),
};

int runChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Empties the ring the way the engine does.
void drain() {
    while (RControl_checkPending() > 0) RControl_consumeSlot();
}

// Leaves the process without a ring: its mapping table is full, so the
// connect fails. Returns one of the areas that fill the table.
void* loseTheRing() {
    void* last = nullptr;
    while (void* p = Shm_attach(16, ShmReadWrite, 0)) last = p;
    RControl_open(TestEnv_uniqueKey());
    return last;
}

class SendersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RControl_open(TestEnv_uniqueKey(), RControlEngine), 1);
        h = RControl_header();
    }
    void TearDown() override { RControl_close(); }
    RControlHeader* h = nullptr;
};

}  // namespace

TEST_F(SendersTest, EverySenderPostsItsNameAndItsFields) {
    std::set<std::string> covered;
    for (const SenderCase& c : kSenders) {
        SCOPED_TRACE(c.name);
        covered.insert(c.name);
        const CommandListEntry* entry = CommandList_find(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(CommandList_shapeFields(entry->shape), c.expected.fields)
            << "the dispatcher must read what the sender fills";

        // Garbage in the slot first: every field the sender does not name
        // must come out 0, and the texts it does not pass must stay.
        RControlSlot* slot = RControl_slot(h->writeIndex);
        memset(slot, 0x5A, sizeof *slot);
        strcpy(slot->s0, "old s0");
        strcpy(slot->s1, "old s1");
        strcpy(slot->s2, "old s2");
        ASSERT_EQ(c.send(), 1);
        EXPECT_STREQ(slot->name, c.name);
        EXPECT_EQ(slot->i0, c.expected.i0);
        EXPECT_EQ(slot->i1, c.expected.i1);
        EXPECT_EQ(slot->i2, 0);
        EXPECT_EQ(slot->f0, c.expected.f0);
        EXPECT_EQ(slot->f1, c.expected.f1);
        EXPECT_EQ(slot->f2, c.expected.f2);
        EXPECT_STREQ(slot->s0, c.expected.s0 ? c.expected.s0 : "old s0");
        EXPECT_STREQ(slot->s1, "old s1");
        EXPECT_STREQ(slot->s2, "old s2");
        drain();
    }
    EXPECT_EQ(covered.size(), 90u);
    int count = 0;
    const CommandListEntry* all = CommandList_entries(&count);
    ASSERT_EQ(count, 90);
    for (int i = 0; i < count; i++) EXPECT_EQ(covered.count(all[i].name), 1u) << all[i].name;
}

// The word is cleared whenever a ring is attached, also when the ring is
// full: a client waiting on it then sees that its batch was not taken and
// posts it again, instead of going on with a stale 1.
TEST_F(SendersTest, EndSettingsClearsTheWordAlsoOnAFullRing) {
    h->settingsDone = 1;
    ASSERT_EQ(send_endSettings(), 1);
    EXPECT_EQ(h->settingsDone, 0);
    drain();

    h->settingsDone = 1;
    for (int i = 0; i < 19; i++) ASSERT_EQ(send_Runtime_setDecay(i), 1);
    EXPECT_EQ(send_endSettings(), 0) << "full ring";
    EXPECT_EQ(h->settingsDone, 0) << "a refused endSettings leaves no stale 1";
    drain();
    EXPECT_EQ(send_endSettings(), 1);
    EXPECT_EQ(h->settingsDone, 0);
}

TEST_F(SendersTest, ClientPresentWordIsWritten) {
    RControl_setClientPresent(1);
    EXPECT_EQ(h->clientPresent, 1);
    RControl_setClientPresent(0);
    EXPECT_EQ(h->clientPresent, 0);
}

TEST_F(SendersTest, PostSlotPostsAllTenFields) {
    RControlSlot image;
    memset(&image, 0, sizeof image);
    strcpy(image.name, "Radar_setCoordinates");
    image.i0 = 2;
    image.i1 = 5;
    image.i2 = 9;
    image.f0 = 44.1f;
    image.f1 = 9.8f;
    image.f2 = -1.0f;
    strcpy(image.s0, "zero");
    strcpy(image.s1, "one");
    strcpy(image.s2, "two");
    ASSERT_EQ(RControl_postSlot(&image), 1);
    EXPECT_EQ(memcmp(RControl_slot(0), &image, sizeof image), 0);
    EXPECT_EQ(RControl_postSlot(nullptr), 0);

    // A careless image: nothing terminated. The copy stays in its fields.
    memset(&image, 'q', sizeof image);
    ASSERT_EQ(RControl_postSlot(&image), 1);
    EXPECT_EQ(strlen(RControl_slot(1)->name), 51u);
    EXPECT_EQ(strlen(RControl_slot(1)->s2), 99u);
}

TEST(SendersWithoutRing, RefuseWithoutARing) {
    const int rc = runChild([] {
        loseTheRing();
        if (RControl_header()) return 1;
        if (send_Runtime_setDecay(1) != 0 || send_endSettings() != 0) return 2;
        if (send_CoastDb_load("x.cst") != 0) return 3;
        RControl_setClientPresent(1);   // nothing to write, nothing to crash
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(SendersWithoutRing, PostSlotMakesOnePrivateRingAndKeepsIt) {
    const int rc = runChild([] {
        void* spare = loseTheRing();
        if (RControl_header() || !spare) return 1;
        Shm_detach(spare);   // room in the table for the private ring
        RControlSlot image;
        memset(&image, 0, sizeof image);
        strcpy(image.name, "Runtime_reset");
        if (RControl_postSlot(&image) != 1) return 2;
        RControlHeader* ring = RControl_header();
        if (!ring || Shm_findMapping(ring)->key != 0) return 3;
        if (RControl_postSlot(&image) != 1 || RControl_header() != ring) return 4;
        if (ring->pending != 2 || strcmp(RControl_slot(1)->name, "Runtime_reset") != 0) return 5;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}
