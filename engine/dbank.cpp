// dbank.cpp -- the engine's side of the echo bank.
//
// Runtime_update calls DBank_update every frame: it serves a clear request,
// imports the committed batches of the segment (every frame in incremental
// mode, on the frame after a sweep turn in flash mode), converts each record
// to polar coordinates around the radar origin, files it into the azimuth
// bins, and expires what has outlived its lifetime. The UDP handlers write
// datagrams into the same segment areas for the next import to find.
//
// Sections: state, angles and bins, filing, expiry and clearing, import,
// set-up and commands, UDP handlers.
//
// The bank state is in s_bank, the bins in s_bins. Everything read from the
// segment (counts, floats, names) is checked before use: a feeder is a
// separate program and may be broken.

#include "dbank.h"

#include "dteddb.h"
#include "geo.h"
#include "log.h"
#include "module.h"
#include "num.h"
#include "radar.h"
#include "runtime.h"
#include "video.h"
#include "wiper.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---- State

struct DBankState {
    DBankHeader* bank;          // the connected segment; null when none
    int   flashMode;            // 1 flash mode, 0 incremental
    int   strictMode;           // 1 strict UDP echo handlers, 0 loose
    int   latestEchoStamp;      // echoStamp of the last imported echo batch
    int   latestXEchoStamp;     // xEchoStamp of the last imported x-echo batch
    int   watchdogTimeout;      // s of silence, after 901 passes, before the bins empty
    float watchdogTime;         // simTime of the last pass that raised the watchdog
    int   externalSweep;        // what this engine writes into the header's externalSweep
    int   binsAllocated;        // 1 once the bins exist
};

static DBankState s_bank = {nullptr, 0, 0, 0, 0, 15, 0.0f, 0, 0};

struct DBankBins {
    EchoList  echoes;           // 90 bins of 4 degrees
    XEchoList xEchoes;          // 180 bins of 2 degrees
};

static DBankBins s_bins;

constexpr int   kMaxEntriesPerBin     = 100000;   // above any program's need (50000 in corvo_demo)
constexpr int   kWatchdogPasses       = 900;      // passes counted before the timeout runs
constexpr int   kDefaultWatchdog      = 15;       // s
constexpr float kDefaultResolution    = 100.0f;
constexpr int   kMaxLifetime          = 32767;    // s: half the 16-bit stamp wrap
constexpr double kTwoPi               = 6.283185307179586;
constexpr double kPi                  = 3.141592653589793;

// ---- Angles and bins

// Floating point throughout, so that a huge angle cannot overflow an
// integer conversion; a non-finite angle stays non-finite.
float DBank_wrapAngle(float a) {
    double q = (double)a / kTwoPi;
    q -= std::trunc(q);
    double r = q * kTwoPi;
    if (r > kPi) r -= kTwoPi;
    else if (r < -kPi) r += kTwoPi;
    return (float)r;
}

// The bin formula holds for -pi..pi; an angle beyond that is wrapped first,
// so every finite angle has a bin. Rounding at the edges is clamped.
static int binFormula(double a, int bins) {
    double v;
    if (a >= -0.000001) v = a * bins / kTwoPi;
    else v = (a * bins + bins * kTwoPi) / kTwoPi;
    return Num_toInt(v);
}

static int binIndex(float a, int bins) {
    if (!std::isfinite(a)) return -1;
    int b = binFormula(a, bins);
    if (b < 0 || b >= bins) b = binFormula(DBank_wrapAngle(a), bins);
    return Num_clamp(b, 0, bins - 1);
}

int DBank_echoBinIndex(float a)  { return binIndex(a, kEchoBins); }
int DBank_xEchoBinIndex(float a) { return binIndex(a, kXEchoBins); }

EchoList*  DBank_echoList()  { return &s_bins.echoes; }
XEchoList* DBank_xEchoList() { return &s_bins.xEchoes; }

EchoBin* DBank_echoBin(int index) {
    if (index < 0 || index >= kEchoBins) return nullptr;
    return &s_bins.echoes.bins[index];
}

XEchoBin* DBank_xEchoBin(int index) {
    if (index < 0 || index >= kXEchoBins) return nullptr;
    return &s_bins.xEchoes.bins[index];
}

// ---- Filing

// Whole seconds of simTime + lifetime, modulo 65536. Lifetimes are capped
// at half the wrap so that the wrap-aware comparison can tell a future
// expiry from a past one.
static uint16_t expiryStamp(double simTime, int lifetime) {
    if (!std::isfinite(simTime)) simTime = 0.0;
    const int life = Num_clamp(lifetime, 0, kMaxLifetime);
    double m = std::fmod(std::trunc(simTime + life), 65536.0);
    if (m < 0) m += 65536.0;
    return (uint16_t)m;
}

// "expiry < simTime" on 16-bit stamps, wrap-aware: the whole-second part
// is compared as a stamp difference, the fraction decides a tie.
static bool isExpired(uint16_t expiry, double simTime) {
    if (!std::isfinite(simTime)) return false;
    const double whole = std::floor(simTime);
    double m = std::fmod(whole, 65536.0);
    if (m < 0) m += 65536.0;
    const int d = Num_stampDiff16(expiry, (uint16_t)m);
    return d < 0 || (d == 0 && simTime > whole);
}

static bool polarFinite(float azimuth, float elevation, float range) {
    return std::isfinite(azimuth) && std::isfinite(elevation) && std::isfinite(range);
}

// The fields an update and a new entry share (not the name, not consumed).
static void fillEcho(EchoEntry* e, const EchoRecord& plot, int stamp) {
    e->type = plot.type;
    e->azimuth = plot.azimuth;
    e->elevation = plot.elevation;
    e->range = plot.range;
    e->speed = plot.speed;
    e->heading = plot.heading;
    e->intensity16 = Num_toUShort((double)plot.intensity * 65535.0);
    e->length10 = Num_toUShort((double)plot.length * 10.0);
    e->width10 = Num_toUShort((double)plot.width * 10.0);
    e->stamp = stamp;
    e->expiry = expiryStamp(g_runtime.simTime, plot.lifetime);
}

// A new entry also takes the name, read with a bound since the record
// comes from another process and may lack its terminator.
static void fillNewEcho(EchoEntry* e, const EchoRecord& plot, int stamp) {
    e->id = plot.id;
    const size_t n = strnlen(plot.name, kDBankNameSize - 1);
    memcpy(e->name, plot.name, n);
    e->name[n] = '\0';
    fillEcho(e, plot, stamp);
    e->consumed = 0;
}

int DBank_updateEchoList(EchoRecord* plot, int stamp) {
    if (std::isfinite(plot->azimuth) && std::fabs(plot->azimuth) > kPi)
        plot->azimuth = DBank_wrapAngle(plot->azimuth);
    const int b = DBank_echoBinIndex(plot->azimuth);
    if (b < 0 || !polarFinite(plot->azimuth, plot->elevation, plot->range)) {
        Log_printf("DBank_updateEchoList ERROR. plot->azim should have RADIAN value and not DEGREE!\n");
        return kFileRefused;
    }
    EchoBin& bin = s_bins.echoes.bins[b];
    if (!bin.entries) return kFileRefused;
    for (int i = 0; i < bin.count; i++) {
        if (bin.entries[i].id != plot->id) continue;
        fillEcho(&bin.entries[i], *plot, stamp);
        return kFileUpdated;
    }
    for (int i = 0; i < bin.count; i++) {
        if (bin.entries[i].id != 0) continue;
        fillNewEcho(&bin.entries[i], *plot, stamp);
        return kFileReused;
    }
    if (bin.count >= s_bins.echoes.capacity) {
        Log_printf("DBank_updateEchoList ERROR. Maximum of %d reached!\n", s_bins.echoes.capacity);
        return kFileRefused;
    }
    fillNewEcho(&bin.entries[bin.count], *plot, stamp);
    bin.count += 1;
    return kFileAppended;
}

static void fillXEcho(XEchoEntry* e, const XEchoRecord& rec, int stamp) {
    e->type = rec.type;
    e->azimuth = rec.azimuth;
    e->elevation = rec.elevation;
    e->range = rec.range;
    e->intensity16 = Num_toUShort((double)rec.intensity * 65535.0);
    e->stamp = stamp;
    e->expiry = expiryStamp(g_runtime.simTime, rec.lifetime);
    e->consumed = 0;
}

// A newer batch takes over the slot of an older one anywhere in the bin;
// then a free slot is reused, and only then does the bin grow.
int DBank_updateXEchoList(XEchoRecord* rec, int stamp) {
    if (std::isfinite(rec->azimuth) && std::fabs(rec->azimuth) > kPi)
        rec->azimuth = DBank_wrapAngle(rec->azimuth);
    const int b = DBank_xEchoBinIndex(rec->azimuth);
    if (b < 0 || !polarFinite(rec->azimuth, rec->elevation, rec->range)) {
        Log_printf("DBank_updateEchoList ERROR. plot->azim should have RADIAN value and not DEGREE!\n");
        return kFileRefused;
    }
    XEchoBin& bin = s_bins.xEchoes.bins[b];
    if (!bin.entries) return kFileRefused;
    for (int i = 0; i < bin.count; i++) {
        if (bin.entries[i].stamp >= stamp) continue;
        fillXEcho(&bin.entries[i], *rec, stamp);
        return kFileReused;
    }
    for (int i = 0; i < bin.count; i++) {
        if (bin.entries[i].intensity16 != 0) continue;
        fillXEcho(&bin.entries[i], *rec, stamp);
        return kFileReused;
    }
    if (bin.count >= s_bins.xEchoes.capacity) {
        Log_printf("DBank_updateXEchoList ERROR. Maximum of %d reached!\n", s_bins.xEchoes.capacity);
        return kFileRefused;
    }
    fillXEcho(&bin.entries[bin.count], *rec, stamp);
    bin.count += 1;
    return kFileAppended;
}

// ---- Expiry and clearing

static void trimEchoBin(EchoBin& bin) {
    while (bin.count > 0 && bin.entries[bin.count - 1].id == 0) bin.count -= 1;
}

static void trimXEchoBin(XEchoBin& bin) {
    while (bin.count > 0 && bin.entries[bin.count - 1].intensity16 == 0) bin.count -= 1;
}

// Flash mode keeps only what the latest batch included and what still lives.
void DBank_expireAll() {
    const double now = g_runtime.simTime;
    for (EchoBin& bin : s_bins.echoes.bins) {
        for (int i = 0; i < bin.count; i++) {
            EchoEntry& e = bin.entries[i];
            if (e.stamp < s_bank.latestEchoStamp || isExpired(e.expiry, now)) e.id = 0;
        }
        trimEchoBin(bin);
    }
    for (XEchoBin& bin : s_bins.xEchoes.bins) {
        for (int i = 0; i < bin.count; i++) {
            XEchoEntry& e = bin.entries[i];
            if (e.stamp < s_bank.latestXEchoStamp || isExpired(e.expiry, now)) e.intensity16 = 0;
        }
        trimXEchoBin(bin);
    }
}

// Incremental mode expires only the bin under the sweep, so an entry
// outlives its lifetime until the sweep next passes it.
void DBank_expireEchoBin(float a) {
    EchoBin* bin = DBank_echoBin(DBank_echoBinIndex(a));
    if (!bin) return;
    for (int i = 0; i < bin->count; i++)
        if (isExpired(bin->entries[i].expiry, g_runtime.simTime)) bin->entries[i].id = 0;
    trimEchoBin(*bin);
}

void DBank_expireXEchoBin(float a) {
    XEchoBin* bin = DBank_xEchoBin(DBank_xEchoBinIndex(a));
    if (!bin) return;
    for (int i = 0; i < bin->count; i++)
        if (isExpired(bin->entries[i].expiry, g_runtime.simTime)) bin->entries[i].intensity16 = 0;
    trimXEchoBin(*bin);
}

void DBank_clearEchoes() {
    for (EchoBin& bin : s_bins.echoes.bins) {
        for (int i = 0; i < bin.count; i++) bin.entries[i].id = 0;
        bin.count = 0;
    }
}

void DBank_clearXEchoes() {
    for (XEchoBin& bin : s_bins.xEchoes.bins) {
        for (int i = 0; i < bin.count; i++) bin.entries[i].intensity16 = 0;
        bin.count = 0;
    }
}

void DBank_clearAll() {
    DBank_clearEchoes();
    DBank_clearXEchoes();
}

void DBank_resetConsumed() {
    for (EchoBin& bin : s_bins.echoes.bins)
        for (int i = 0; i < bin.count; i++) bin.entries[i].consumed = 0;
    for (XEchoBin& bin : s_bins.xEchoes.bins)
        for (int i = 0; i < bin.count; i++) bin.entries[i].consumed = 0;
}

EchoEntry* DBank_getEcho(int id) {
    if (id == 0) return nullptr;
    for (EchoBin& bin : s_bins.echoes.bins)
        for (int i = 0; i < bin.count; i++)
            if (bin.entries[i].id == id) return &bin.entries[i];
    return nullptr;
}

// ---- Import

// A count from the segment, limited to the area it counts.
static int areaCount(const int32_t* word, int capacity) {
    return Num_clamp<int32_t>(__atomic_load_n(word, __ATOMIC_RELAXED), 0, capacity);
}

// Rewrites azimuth, elevation and range as polar values from the radar
// origin (rad, rad, km); coordKind becomes 0 for the converted kinds.
static void toPolar(int16_t* coordKind, float* azimuth, float* elevation, float* range) {
    if (*coordKind == kCoordPolar) {
        *range = (float)((double)*range / 1000.0);
        return;
    }
    Position p;
    Position_clear(&p);
    if (*coordKind == kCoordGeodetic) {
        Position_set(&p, *azimuth, *elevation, *range, PositionLatLon);
        *azimuth = Radar_geoBearingTo(&p);
        *elevation = Radar_geoElevationTo(&p);
        *range = (float)((double)Radar_geoDistanceTo(&p) / 1000.0);
    } else {
        Position_set(&p, *azimuth, *elevation, *range, PositionMetric);
        const Position* origin = &g_radarView.origin;
        *azimuth = Position_bearing(origin, &p);
        *elevation = Position_elevation(origin, &p);
        *range = (float)((double)Position_distance(origin, &p) / 1000.0);
    }
    *coordKind = kCoordPolar;
}

// Each record is copied out of the segment, converted and filed from the
// copy, and the converted copy is written back, so a writer that breaks the
// hand-over cannot change a record while it is being filed.
static void importEchoes(DBankHeader* bank) {
    bank->importBusy = 1;
    const int32_t stamp = DBank_loadWord(&bank->echoStamp);
    EchoRecord* area = DBank_echoArea(bank);
    const int count = areaCount(&bank->echoCount, kDBankMaxEchoes);
    for (int i = 0; i < count; i++) {
        EchoRecord rec;
        memcpy(&rec, &area[i], sizeof rec);
        if (rec.id == 0) continue;
        toPolar(&rec.coordKind, &rec.azimuth, &rec.elevation, &rec.range);
        DBank_updateEchoList(&rec, stamp);
        memcpy(&area[i], &rec, sizeof rec);
    }
    bank->echoCount = 0;
    DBank_storeWord(&bank->echoesReady, 0);
    s_bank.latestEchoStamp = stamp;
    bank->importBusy = 0;
}

static void importXEchoes(DBankHeader* bank) {
    const int32_t stamp = DBank_loadWord(&bank->xEchoStamp);
    XEchoRecord* area = DBank_xEchoArea(bank);
    const int count = areaCount(&bank->xEchoCount, kDBankMaxXEchoes);
    for (int i = 0; i < count; i++) {
        XEchoRecord rec;
        memcpy(&rec, &area[i], sizeof rec);
        toPolar(&rec.coordKind, &rec.azimuth, &rec.elevation, &rec.range);
        DBank_updateXEchoList(&rec, stamp);
        memcpy(&area[i], &rec, sizeof rec);
    }
    bank->xEchoCount = 0;
    DBank_storeWord(&bank->xEchoesReady, 0);
    s_bank.latestXEchoStamp = stamp;
}

// The bins empty once the bank has been silent for 901 passes and then
// for more than the timeout; the count restarts and the rule repeats.
static void runWatchdog(DBankHeader* bank) {
    const float now = (float)g_runtime.simTime;
    if (bank->watchdog <= kWatchdogPasses) {
        bank->watchdog += 1;
        s_bank.watchdogTime = now;
    } else if (now - s_bank.watchdogTime > (float)s_bank.watchdogTimeout) {
        bank->watchdog = 0;
        DBank_clearEchoes();
        DBank_clearXEchoes();
    }
}

void DBank_import() {
    DBankHeader* bank = s_bank.bank;
    if (!bank || DBank_loadShort(&bank->importBusy) != 0) return;
    bank->bankTime = (float)g_runtime.simTime;
    if (DBank_loadWord(&bank->echoesReady) != 0) importEchoes(bank);
    if (DBank_loadWord(&bank->xEchoesReady) != 0) importXEchoes(bank);
    runWatchdog(bank);
}

// A clear request is served in full once, then reset.
static void serveClearRequest(DBankHeader* bank) {
    const int16_t request = DBank_loadShort(&bank->clearRequest);
    if (request == 0) return;
    switch (request) {
    case kDBankClearEchoes:  DBank_clearEchoes(); break;
    case kDBankClearXEchoes: DBank_clearXEchoes(); break;
    case kDBankClearAll:     DBank_clearEchoes(); DBank_clearXEchoes(); RawVideo_clear(); break;
    case kDBankClearVideo:   RawVideo_clear(); break;
    default:                 break;
    }
    DBank_storeShort(&bank->clearRequest, 0);
}

// The sweep's turn flag was raised by the previous frame's step; flash
// mode imports on that frame only.
void DBank_update(float sweepAngle) {
    DBankHeader* bank = s_bank.bank;
    if (bank) serveClearRequest(bank);
    if (s_bank.flashMode) {
        if (Wiper_turnFlag() == 0) return;
        DBank_import();
        DBank_expireAll();
        return;
    }
    if (bank) {
        bank->sweepAngle = sweepAngle;
        Wiper_getSector(&bank->sectorStart, &bank->sectorEnd);
    }
    DBank_import();
    DBank_expireEchoBin(sweepAngle);
    DBank_expireXEchoBin(sweepAngle);
}

static int32_t publishedRange() { return Num_toInt((double)g_radarView.range * 1000.0); }

void DBank_newTurn() {
    if (s_bank.bank) s_bank.bank->range = publishedRange();
    DBank_resetConsumed();
}

// ---- Set-up and commands

// Entries per bin: the capacities of the program's module (corvo_demo
// needs ten times the usual x-echoes). A capacity that cannot be meant
// (negative, or more memory than any scene fills) falls back to the
// standard one with a log line.
static int usableCapacity(const char* field, int32_t wanted, int32_t standard) {
    if (wanted >= 0 && wanted <= kMaxEntriesPerBin) return wanted;
    Log_printf("DBank_init: %s %d out of range, using %d\n", field, wanted, standard);
    return standard;
}

static void binCapacities(int* echoes, int* xEchoes) {
    const ModuleConfig* cfg = Module_config();
    *echoes = usableCapacity("maxEchoesPerBin", cfg->maxEchoesPerBin,
                             kModuleStandardConfig.maxEchoesPerBin);
    *xEchoes = usableCapacity("maxXEchoesPerBin", cfg->maxXEchoesPerBin,
                              kModuleStandardConfig.maxXEchoesPerBin);
}

static void freeBins() {
    for (EchoBin& bin : s_bins.echoes.bins) { free(bin.entries); bin = EchoBin{0, nullptr}; }
    for (XEchoBin& bin : s_bins.xEchoes.bins) { free(bin.entries); bin = XEchoBin{0, nullptr}; }
    s_bins.echoes.capacity = 0;
    s_bins.xEchoes.capacity = 0;
}

// The bins are taken once, zero-filled, and kept for the whole run (one
// spare entry each, so that a zero capacity still gets an array). When
// memory runs out the engine goes on with no bins: every filing is refused.
static bool allocateBins() {
    if (s_bank.binsAllocated) return true;
    int perBin = 0, xPerBin = 0;
    binCapacities(&perBin, &xPerBin);
    s_bins.echoes.capacity = perBin > 0 ? perBin : 0;
    s_bins.xEchoes.capacity = xPerBin > 0 ? xPerBin : 0;
    bool ok = true;
    for (EchoBin& bin : s_bins.echoes.bins) {
        bin.count = 0;
        bin.entries = static_cast<EchoEntry*>(calloc((size_t)s_bins.echoes.capacity + 1, sizeof(EchoEntry)));
        ok = ok && bin.entries;
    }
    for (XEchoBin& bin : s_bins.xEchoes.bins) {
        bin.count = 0;
        bin.entries = static_cast<XEchoEntry*>(calloc((size_t)s_bins.xEchoes.capacity + 1, sizeof(XEchoEntry)));
        ok = ok && bin.entries;
    }
    if (!ok) {
        freeBins();
        return false;
    }
    s_bank.binsAllocated = 1;
    return true;
}

int DBank_init() {
    if (!Log_isOpen()) Log_open(Runtime_logPath());
    if (!allocateBins()) Log_printf("DBank_init: cannot allocate the echo bins\n");
    DBank_setLooseMode();
    return DBank_open(0);
}

// The engine publishes its own sweep sector and range, clears a busy word
// that an engine which died mid-import may have left, and writes its own
// external-sweep choice so that it never inherits another engine's.
int DBank_open(int key) {
    DBankPublish publish;
    Wiper_getSector(&publish.sectorStart, &publish.sectorEnd);
    publish.range = publishedRange();
    s_bank.bank = DBank_connectWith(key != 0 ? key : DBank_keyFromEnv(), publish);
    for (EchoBin& bin : s_bins.echoes.bins) bin.count = 0;
    for (XEchoBin& bin : s_bins.xEchoes.bins) bin.count = 0;
    s_bank.latestEchoStamp = 0;
    s_bank.latestXEchoStamp = 0;
    s_bank.flashMode = 0;
    DBank_setResolution(kDefaultResolution);
    DBank_setWatchdogTimeout(kDefaultWatchdog);
    DBank_selectEcho(-1);
    if (!s_bank.bank) return 0;
    DBank_storeShort(&s_bank.bank->importBusy, 0);
    DBank_storeWord(&s_bank.bank->externalSweep, s_bank.externalSweep);
    return 1;
}

DBankHeader* DBank_header() { return s_bank.bank; }

void DBank_setFlashMode()       { s_bank.flashMode = 1; }
void DBank_setIncrementalMode() { s_bank.flashMode = 0; }
void DBank_setStrictMode()      { s_bank.strictMode = 1; }
void DBank_setLooseMode()       { s_bank.strictMode = 0; }
int  DBank_isFlashMode()        { return s_bank.flashMode; }
int  DBank_isStrictMode()       { return s_bank.strictMode; }

void DBank_setResolution(float r) {
    if (s_bank.bank && std::isfinite(r)) s_bank.bank->resolution = r;
}

void DBank_setWatchdogTimeout(int seconds) { s_bank.watchdogTimeout = seconds; }

int DBank_setExternalSweep(int on) {
    s_bank.externalSweep = on;
    if (s_bank.bank) DBank_storeWord(&s_bank.bank->externalSweep, on);
    return on;
}

void DBank_selectEcho(int id) {
    if (!s_bank.bank) return;
    s_bank.bank->selectedEchoId = id;
    s_bank.bank->selectionChanged = 1;
}

int DBank_selectedEcho() { return s_bank.bank ? s_bank.bank->selectedEchoId : -1; }

void DBank_showXEchos(int v) {
    if (s_bank.bank) s_bank.bank->showXEchos = v;
    DBank_clearXEchoes();
    DtedDb_setMode(v);
}

// ---- UDP handlers
// The datagrams are written into the segment's areas for the next import
// pass; an area whose count is out of range is left alone. A feeder may
// rewrite a count at any moment, so each handler reads it once into a
// local, checks it, works on the local and stores it back once.

// The area count as one read, or -1 when it is outside 0..capacity.
static int loadAreaCount(const int32_t* word, int capacity) {
    const int32_t n = __atomic_load_n(word, __ATOMIC_RELAXED);
    return (n >= 0 && n <= capacity) ? n : -1;
}

// Strict mode replaces a pending record of the same id; loose mode (and a
// new id) appends. `count` is the caller's checked count, raised on an
// append. Returns false when the area is full.
static bool receiveOneEcho(EchoRecord* area, int* count, const EchoRecord& rec) {
    if (s_bank.strictMode) {
        for (int i = 0; i < *count; i++) {
            if (area[i].id != rec.id) continue;
            memcpy(&area[i], &rec, sizeof rec);
            return true;
        }
    }
    if (*count >= kDBankMaxEchoes) return false;
    memcpy(&area[*count], &rec, sizeof rec);
    *count += 1;
    return true;
}

void DBank_receiveEcho(const EchoDatagram* d) {
    DBankHeader* bank = s_bank.bank;
    if (!bank || !d) return;
    int count = loadAreaCount(&bank->echoCount, kDBankMaxEchoes);
    if (count < 0 || count >= kDBankMaxEchoes) return;
    const int before = count;
    receiveOneEcho(DBank_echoArea(bank), &count, d->record);
    if (count == before) return;
    __atomic_store_n(&bank->echoCount, count, __ATOMIC_RELAXED);
    DBank_storeWord(&bank->echoesReady, 1);
}

void DBank_receiveXEcho(const XEchoDatagram* d) {
    DBankHeader* bank = s_bank.bank;
    if (!bank || !d) return;
    const int count = loadAreaCount(&bank->xEchoCount, kDBankMaxXEchoes);
    if (count < 0 || count >= kDBankMaxXEchoes) return;
    memcpy(&DBank_xEchoArea(bank)[count], &d->record, sizeof d->record);
    __atomic_store_n(&bank->xEchoCount, count + 1, __ATOMIC_RELAXED);
    DBank_storeWord(&bank->xEchoesReady, 1);
}

void DBank_receiveEchoList(const EchoListDatagram* d) {
    DBankHeader* bank = s_bank.bank;
    if (!bank || !d) return;
    int count = loadAreaCount(&bank->echoCount, kDBankMaxEchoes);
    if (count < 0 || count >= kDBankMaxEchoes) return;
    EchoRecord* area = DBank_echoArea(bank);
    const int n = Num_clamp<int32_t>(d->count, 0, kUdpListCapacity);
    for (int i = 0; i < n; i++)
        if (!receiveOneEcho(area, &count, d->records[i])) break;
    __atomic_store_n(&bank->echoCount, count, __ATOMIC_RELAXED);
    DBank_storeWord(&bank->echoesReady, 1);
}

void DBank_receiveXEchoList(const XEchoListDatagram* d) {
    DBankHeader* bank = s_bank.bank;
    if (!bank || !d) return;
    int count = loadAreaCount(&bank->xEchoCount, kDBankMaxXEchoes);
    if (count < 0 || count >= kDBankMaxXEchoes) return;
    const int n = Num_clamp<int32_t>(d->count, 0, kUdpListCapacity);
    XEchoRecord* area = DBank_xEchoArea(bank);
    for (int i = 0; i < n && count < kDBankMaxXEchoes; i++) {
        memcpy(&area[count], &d->records[i], sizeof d->records[i]);
        count += 1;
    }
    __atomic_store_n(&bank->xEchoCount, count, __ATOMIC_RELAXED);
    DBank_storeWord(&bank->xEchoesReady, 1);
}

void DBank_receiveFrame(const FrameDatagram* d) {
    DBankHeader* bank = s_bank.bank;
    if (!bank || !d) return;
    bank->watchdog = 0;
    DBank_storeWord(&bank->echoStamp, d->stamp);
}
