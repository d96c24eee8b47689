// pe_dbank.cpp -- the panel engine's echo bank: 37 ten-degree sector lists
// of echoes and x-echoes, the published segment, and the replay of
// ./fdtest.txt, the panel's only source of echoes.
//
// The runtime calls DBank_update once per frame and DBank_newTurn at each
// sweep turn. Settings that the segment mirrors (range, resolution, x-echo
// mode) live here first, so a missing segment changes nothing but the
// publishing. All bank state is in s_bank.
//
// Sections: sectors and filing, expiry, replay, segment.

#include "pe.h"
#include "num.h"
#include "shm.h"
#include "plat_fs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace pe {

// Longest replay line we read; a longer one is skipped whole.
// Turn counts and stamps beyond this are refused: the bank adds to them and
// subtracts from them, which must not overflow.
constexpr int kMaxStamp = 1000000000;
constexpr int kReplayLineMax = 512;
constexpr int kReplayLinesPerFrame = 3;

struct BankState {
    EchoSector  echoes[kSectors];
    XEchoSector xechoes[kSectors];
    int   echoStamp, xEchoStamp;   // frame numbers entries age against
    int   selected;                // echo id, -1 none
    float resolution;              // km scale of the refresh windows (100.0)
    int   mode;                    // x-echo mode 0, 1, 2
    int   range;                   // published display range, m
    FILE* replay;
    int   replayEnded;             // an earlier read reached the end of the file
    PanelBank* seg;                // null when the segment could not be had
};

static BankState s_bank;
static char s_replayPath[256] = "./fdtest.txt";
static int  s_bankKey = kBankKey;

// The next DBank_open connects afresh under the new key; the old segment
// is let go, so a process that changes keys does not fill its table.
void DBank_setKey(int key) {
    s_bankKey = key;
    if (s_bank.seg) Shm_detach(s_bank.seg);
    s_bank.seg = nullptr;
}

// ---- Sectors and filing ----

// Rounds the angle in tens of degrees to the nearest sector; an exact half
// rounds down. Angles outside -pi..pi and non-finite ones clamp to 0..36.
int DBank_sectorIndex(float a) {
    if (!std::isfinite(a)) return 0;
    double d = a * 18.0 / M_PI;
    if (a < 0) d = (a * 36.0 + 72.0 * M_PI) / (2.0 * M_PI);
    if (d <= 0) return 0;
    if (d >= kSectors) return kSectors - 1;
    int s = (int)d;
    if (d - s > 0.5) s += 1;
    return s > kSectors - 1 ? kSectors - 1 : s;
}

EchoSector*  DBank_echoSector(int s) { return (s >= 0 && s < kSectors) ? &s_bank.echoes[s] : nullptr; }
XEchoSector* DBank_xEchoSector(int s) { return (s >= 0 && s < kSectors) ? &s_bank.xechoes[s] : nullptr; }

static void fillEntry(PanelEchoEntry* e, const PanelBankEcho& rec, int stamp) {
    e->id = rec.id;
    memcpy(e->name, rec.name, kNameChars);
    e->name[kNameChars - 1] = 0;
    e->kind = rec.kind;
    e->azimuth = rec.azimuth;
    e->range = rec.range;
    e->spare[0] = rec.spare[0];
    e->spare[1] = rec.spare[1];
    e->attribute1 = rec.attribute1;
    e->attribute2 = rec.attribute2;
    e->stamp = stamp;
}

// An echo that moves into a new sector must not stay behind in the old one,
// or it would be drawn twice and picked in the wrong place.
static void freeInNeighbours(int s, int id) {
    const int around[2] = {s == 0 ? kSectors - 1 : s - 1, s == kSectors - 1 ? 0 : s + 1};
    for (int n : around) {
        EchoSector& sec = s_bank.echoes[n];
        for (int i = 0; i < sec.count; i++)
            if (sec.entries[i].id == id) sec.entries[i].id = 0;
    }
}

// 1 updated, 2 free entry reused, 3 appended, 0 refused (full or id 0).
int DBank_updateEchoList(const PanelBankEcho& rec, int stamp) {
    if (rec.id == 0 || !std::isfinite(rec.azimuth) || !std::isfinite(rec.range)) return 0;
    const int s = DBank_sectorIndex(rec.azimuth);
    EchoSector& sec = s_bank.echoes[s];
    freeInNeighbours(s, rec.id);
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].id == rec.id) { fillEntry(&sec.entries[i], rec, stamp); return 1; }
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].id == 0) { fillEntry(&sec.entries[i], rec, stamp); return 2; }
    if (sec.count >= kSectorEchoes) {
        printf("DBank_updateEchoList ERROR. Maximum of %d reached!\n", kSectorEchoes);
        return 0;
    }
    fillEntry(&sec.entries[sec.count++], rec, stamp);
    return 3;
}

static void fillXEntry(PanelXEchoEntry* e, const PanelBankXEcho& rec, int stamp) {
    e->kind = rec.kind;
    e->attribute1 = rec.attribute1;
    e->attribute2 = rec.attribute2;
    e->stamp = stamp;
    e->range = rec.range;
    e->azimuth = rec.azimuth;
}

// 1 free entry reused, 2 older entry replaced, 3 appended, 0 full.
int DBank_updateXEchoList(const PanelBankXEcho& rec, int stamp) {
    if (!std::isfinite(rec.azimuth) || !std::isfinite(rec.range)) return 0;
    XEchoSector& sec = s_bank.xechoes[DBank_sectorIndex(rec.azimuth)];
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].attribute1 == 0) { fillXEntry(&sec.entries[i], rec, stamp); return 1; }
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].stamp < stamp) { fillXEntry(&sec.entries[i], rec, stamp); return 2; }
    if (sec.count >= kSectorXEchoes) {
        printf("DBank_updateXEchoList ERROR. Maximum of %d reached!\n", kSectorXEchoes);
        return 0;
    }
    fillXEntry(&sec.entries[sec.count++], rec, stamp);
    return 3;
}

void DBank_clearEchoes() {
    for (EchoSector& s : s_bank.echoes) s.count = 0;
}
void DBank_clearXEchoes() {
    for (XEchoSector& s : s_bank.xechoes) s.count = 0;
}

// Id 0 marks a free entry, so it never names an echo.
PanelEchoEntry* DBank_getEcho(int id) {
    if (id == 0) return nullptr;
    for (EchoSector& s : s_bank.echoes)
        for (int i = 0; i < s.count; i++)
            if (s.entries[i].id == id) return &s.entries[i];
    return nullptr;
}

void DBank_selectEcho(int id) { s_bank.selected = id; }
int  DBank_selectedEcho() { return s_bank.selected; }
int  DBank_echoStamp() { return s_bank.echoStamp; }
int  DBank_xEchoStamp() { return s_bank.xEchoStamp; }
int  DBank_rangeMetres() { return s_bank.range; }
float DBank_resolution() { return s_bank.resolution; }
int  DBank_xEchoMode() { return s_bank.mode; }
PanelBank* DBank_segment() { return s_bank.seg; }

const PanelEchoEntry* DBank_nearestEcho(PolarToScreenFn project, int x, int y, double reach) {
    for (const EchoSector& sec : s_bank.echoes)
        for (int i = 0; i < sec.count; i++) {
            const PanelEchoEntry& e = sec.entries[i];
            if (e.id == 0) continue;
            int ex, ey;
            project(e.azimuth, e.range, &ex, &ey);
            const double dx = ex - x, dy = ey - y;
            if (dx * dx + dy * dy < reach) return &e;
        }
    return nullptr;
}

// ---- Expiry ----

// Entries older than two frames go free; the tail of free entries is
// trimmed so the count stays short. Free entries in the middle wait for reuse.
void DBank_expireEchoSector(float a) {
    EchoSector& sec = s_bank.echoes[DBank_sectorIndex(a)];
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].stamp < s_bank.echoStamp - 2) sec.entries[i].id = 0;
    while (sec.count > 0 && sec.entries[sec.count - 1].id == 0) sec.count--;
}

void DBank_expireXEchoSector(float a) {
    XEchoSector& sec = s_bank.xechoes[DBank_sectorIndex(a)];
    for (int i = 0; i < sec.count; i++)
        if (sec.entries[i].stamp < s_bank.xEchoStamp - 1) sec.entries[i].attribute1 = 0;
    while (sec.count > 0 && sec.entries[sec.count - 1].attribute1 == 0) sec.count--;
}

// ---- Replay ----

void DBank_setReplayPath(const char* path) {
    snprintf(s_replayPath, sizeof s_replayPath, "%s", path ? path : "./fdtest.txt");
}

// Twelve tab-separated fields; the name is one word of at most 15
// characters. Anything left over, a missing field, a longer name or a
// non-finite number makes the line unusable.
int DBank_parseLine(const char* text, ReplayLine* out) {
    ReplayLine l{};
    char name[64] = {0};
    int used = -1;
    const int n = sscanf(text, "%d\t%d\t%d\t%f\t%f\t%f\t%d\t%63s\t%d\t%d\t%d\t%d%n", &l.turn,
                         &l.echoStamp, &l.xEchoStamp, &l.azimuth, &l.unused, &l.range, &l.id,
                         name, &l.kind, &l.attribute1, &l.attribute2, &l.stamp, &used);
    if (n != 12 || used < 0) return 0;
    for (const char* p = text + used; *p; p++)
        if (*p != '\n' && *p != '\r' && *p != ' ' && *p != '\t') return 0;
    if (strlen(name) > kNameChars - 1) return 0;
    if (!std::isfinite(l.azimuth) || !std::isfinite(l.range)) return 0;
    for (int v : {l.turn, l.echoStamp, l.xEchoStamp, l.stamp})
        if (v < -kMaxStamp || v > kMaxStamp) return 0;
    memcpy(l.name, name, strlen(name) + 1);
    l.azimuth = (float)Num_wrapPi(l.azimuth);
    *out = l;
    return 1;
}

// Reads one whole line; 0 at the end of the file. A line longer than the
// buffer is consumed to its end and reported as empty, so it is skipped.
static int readLine(FILE* f, char* buf, int size) {
    if (!fgets(buf, size, f)) return 0;
    if (!strchr(buf, '\n') && !feof(f)) {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {}
        buf[0] = 0;
    }
    return 1;
}

static void fileLine(const ReplayLine& l) {
    PPIMode_setTurnCount(l.turn);
    s_bank.echoStamp = l.echoStamp;
    s_bank.xEchoStamp = l.xEchoStamp;
    if (l.kind == -2) {
        if (s_bank.mode == 0) return;
        PanelBankXEcho x{-2, l.azimuth, 0.0f, l.range, l.attribute1, l.attribute2};
        DBank_updateXEchoList(x, l.stamp);
        s_bank.xEchoStamp = l.stamp;
        return;
    }
    PanelBankEcho e{};
    e.id = l.id;
    memcpy(e.name, l.name, kNameChars);
    e.kind = l.kind;
    e.azimuth = l.azimuth;
    e.range = l.range;
    e.attribute1 = l.attribute1;
    e.attribute2 = l.attribute2;
    DBank_updateEchoList(e, l.stamp);
    s_bank.echoStamp = l.stamp;
}

// Three lines a frame. Once the file has ended the stamps keep rising, so
// whatever was replayed ages out within a few frames.
void DBank_replayFrame() {
    if (!s_bank.replay) return;
    for (int i = 0; i < kReplayLinesPerFrame; i++) {
        if (s_bank.replayEnded) {
            s_bank.echoStamp += 1;
            s_bank.xEchoStamp += 1;
            continue;
        }
        char buf[kReplayLineMax];
        if (!readLine(s_bank.replay, buf, sizeof buf)) { s_bank.replayEnded = 1; continue; }
        ReplayLine l;
        if (DBank_parseLine(buf, &l)) fileLine(l);
    }
}

// ---- Segment ----

static void publishDefaults(PanelBank* b) {
    b->sweepAngle = 0;
    b->sectorStart = -1.5707964f;
    b->sectorEnd = 1.5707964f;
    b->range = 300000;
    b->echoCount = 0;
    b->xEchoCount = 0;
    b->echoesReady = 0;
    b->xEchoesReady = 0;
    b->mode = 1;
    b->resolution = 100.0f;
}

PanelBank* DBank_connect() {
    void* p = Shm_attachOrCreate((int)sizeof(PanelBank), s_bankKey);
    s_bank.mode = 1;
    s_bank.resolution = 100.0f;
    s_bank.range = 300000;
    if (!p) {
        printf("Warning: PPIMode cannot connect to shared memory!\n");
        s_bank.seg = nullptr;
        return nullptr;
    }
    s_bank.seg = (PanelBank*)p;
    publishDefaults(s_bank.seg);
    return s_bank.seg;
}

int DBank_open() {
    if (!s_bank.seg) DBank_connect();
    DBank_clearEchoes();
    DBank_clearXEchoes();
    s_bank.echoStamp = 0;
    s_bank.xEchoStamp = 0;
    DBank_setResolution(100.0f);
    s_bank.selected = -1;
    if (s_bank.replay) fclose(s_bank.replay);
    s_bank.replay = Plat_openText(s_replayPath);
    s_bank.replayEnded = 0;
    return s_bank.seg ? 1 : 0;
}

void DBank_setResolution(float v) {
    if (!std::isfinite(v) || v <= 0) return;
    s_bank.resolution = v;
    if (s_bank.seg) s_bank.seg->resolution = v;
}

void DBank_showXEchos(int mode) {
    s_bank.mode = mode;
    if (s_bank.seg) s_bank.seg->mode = mode;
    DBank_clearXEchoes();
}

void DBank_update(float beam) {
    if (s_bank.seg) {
        s_bank.seg->sweepAngle = beam;
        s_bank.seg->sectorStart = Wiper_sectorStart();
        s_bank.seg->sectorEnd = Wiper_sectorEnd();
    }
    DBank_replayFrame();
    DBank_expireEchoSector(beam);
    DBank_expireXEchoSector(beam);
}

void DBank_newTurn() {
    s_bank.range = Num_toInt(Radar_outerRange() * 1000.0);
    if (!s_bank.seg) return;
    s_bank.seg->echoesReady = 0;
    s_bank.seg->xEchoesReady = 0;
    s_bank.seg->range = s_bank.range;
}

}  // namespace pe
