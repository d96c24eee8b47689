// rangegatedb.cpp -- the range-gate layer: text range maps, ".dot" and
// ".sdw" extracts, ".rglib" signature libraries, the targets placed from
// them, and their screen form lit by the sweep.
//
// Commands load and write the files; Runtime_update lights the map's gates
// under the beam and fades them; Runtime_display draws the map and the
// targets as green points. All layer state is in s_rg; the loaders treat
// every file as hostile: a file that does not parse changes nothing and
// says in one log line which file and what was wrong.
//
// Sections: Limits and state, Reading text, Map load, Extracts and
// libraries, Writing, Screen form, Sweep and decay, Drawing, Targets,
// Commands and set-up.

#include "rangegatedb.h"

#include "bmode.h"
#include "draw.h"
#include "geo.h"
#include "log.h"
#include "num.h"
#include "plat_fs.h"
#include "ppimode.h"
#include "radar.h"
#include "rings.h"
#include "runtime.h"
#include "util.h"
#include "wiper.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

// ---- Limits and state

// Targets come from the bank's echoes: one per echo at most.
static const size_t kMaxTargets = 1000;
// Spot size of a drawable with fewer than two gates, and of every target.
static const float kFixedSpot = 3.6f;
// The dB window before any value was read.
static const float kNoMinDb = 99999.0f;
static const float kNoMaxDb = -99999.0f;
// The sector preset of a loaded map: +-40 degrees about a beam offset of 119.
static const float kMapAperture = 0.6981317f;
static const float kMapBeamOffset = 2.0769417f;
static const double kDegToRad = M_PI / 180.0;

struct RangeGateState {
    RangeGateSignature map;           // the loaded range map
    int   loaded;                     // 1 after a successful map load
    int   displayed;                  // set by RangeGateDb_display
    std::vector<RangeGateLibraryEntry> library;
    std::vector<RangeGateSignature>    targets;          // placed targets
    std::vector<RangeGateDrawable>     targetDrawables;  // one per target, same order
    RangeGateDrawable mapDrawable;
    float contrast;                   // 0..6
    float decayStep;                  // brightness lost per decaying frame
    float meanDb, rangeDb;            // the dB window, fractions of minDb..maxDb
    float minDb, maxDb;               // lowest and highest value read from maps and extracts
    Position mapOrigin;               // the sensor's metric position
    float firstAzimuth, lastAzimuth;  // rad, the map's first and last gate
    int   currentGate;                // last map gate lit by the sweep
};

static RangeGateState s_rg;

// Lowest and highest value of one file, merged into the layer's window
// once the file has been read.
struct DbSpan {
    float lo, hi;
};
static DbSpan emptySpan() { return DbSpan{kNoMinDb, kNoMaxDb}; }
static void widen(DbSpan* span, float v) {
    if (v < span->lo) span->lo = v;
    if (v > span->hi) span->hi = v;
}
static void widenLayer(const DbSpan& span) {
    if (span.lo < s_rg.minDb) s_rg.minDb = span.lo;
    if (span.hi > s_rg.maxDb) s_rg.maxDb = span.hi;
}

static std::string dataPath(const char* folder, const char* name, const char* extension = "") {
    return std::string(Runtime_dataRoot()) + folder + name + extension;
}

// ---- Reading text
//
// Numbers are tab-separated. Util_parseNumber stops before the next tab or
// line end; it would also skip one line end before a number, so every
// reader below checks for the line end itself before it asks for a number.

static bool atLineEnd(const char* p) { return *p == '\n' || *p == '\0'; }

static bool readNumber(const char** p, float* v) {
    int error = 0;
    const char* next = Util_parseNumber(*p, '\t', v, &error);
    if (error) return false;
    *p = next;
    return true;
}

// The next number of the same line: a tab must come first.
static bool readField(const char** p, float* v) {
    if (**p != '\t') return false;
    return readNumber(p, v);
}

// The position after the next line end, or the end of the text.
static const char* skipLine(const char* p) {
    const char* end = strchr(p, '\n');
    return end ? end + 1 : p + strlen(p);
}

static bool onlyBlanks(const char* p) {
    for (; *p; p++)
        if (*p != '\n' && *p != '\t' && *p != ' ') return false;
    return true;
}

// ---- Map load

// Line 4: the ranges, the last one followed directly by the line end.
static bool parseRangeLine(const char** p, RangeGateSignature* map) {
    if (atLineEnd(*p)) return false;
    for (;;) {
        float v = 0;
        if (!readNumber(p, &v)) return false;
        map->ranges.push_back(Num_toInt(v));
        if (**p == '\n') {
            (*p)++;
            return true;
        }
        if (**p != '\t') return false;
    }
}

// A cell's value from its four numbers a, b, c, d: the mean of the two
// amplitudes a and c in dB. An amplitude below 0 has no logarithm: it
// counts as 0 (-320 dB).
static float cellValue(float a, float c) {
    const double ca = a > 0.0f ? a : 0.0, cc = c > 0.0f ? c : 0.0;
    return (float)((20.0 * std::log10(ca + 1e-16) + 20.0 * std::log10(cc + 1e-16)) / 2.0);
}

// One gate line: azimuth, a dropped number, x, spare, y, then four numbers
// per range, and the line end right after the last one.
static bool parseGateLine(const char** p, size_t rangeCount, RangeGate* gate, DbSpan* span) {
    float head[5];
    if (atLineEnd(*p) || !readNumber(p, &head[0])) return false;
    for (int i = 1; i < 5; i++)
        if (!readField(p, &head[i])) return false;
    gate->azimuth = head[0];
    gate->x = head[2];
    gate->spare = head[3];
    gate->y = head[4];
    gate->values.reserve(rangeCount);
    for (size_t r = 0; r < rangeCount; r++) {
        float q[4];
        for (float& f : q)
            if (!readField(p, &f)) return false;
        const float v = cellValue(q[0], q[2]);
        gate->values.push_back(v);
        widen(span, v);
    }
    if (**p != '\n') return false;
    (*p)++;
    return true;
}

// The whole map into `map`; false for a file that breaks any rule. Blank
// lines at the end are taken as the end.
static bool parseMap(const char* text, RangeGateSignature* map, DbSpan* span, const char** why) {
    const char* p = text;
    for (int i = 0; i < 3; i++) {
        const char* end = strchr(p, '\n');
        if (!end) { *why = "head (fewer than four lines)"; return false; }
        p = end + 1;
    }
    if (!parseRangeLine(&p, map)) { *why = "range line"; return false; }
    while (!onlyBlanks(p)) {
        RangeGate gate{};
        if (!parseGateLine(&p, map->ranges.size(), &gate, span)) { *why = "gate line"; return false; }
        map->gates.push_back(std::move(gate));
    }
    if (map->gates.empty()) { *why = "no gate"; return false; }
    return true;
}

// A map load presets a sector view with the sensor below the screen. The
// rotation offset takes effect only when the off-centre ring is already
// shown, since that ring is switched on only further down.
static void presetMapView() {
    PPIMode_setYOffset(-1.6f);
    Runtime_setRotationOffset(-120.0f);
    Wiper_setAperture(-kMapAperture, kMapAperture);
    Wiper_setBeamOffset(kMapBeamOffset);
    Wiper_setMode(2);
    CRing_set(0);
    ARing_set(1);
}

// The map replaces the whole layer only once it has parsed: a broken file
// keeps what was loaded before.
static int loadMap(const char* path) {
    char* text = Util_readFile(path);
    if (!text) return 0;
    RangeGateSignature map{};
    DbSpan span = emptySpan();
    const char* why = "";
    const bool ok = parseMap(text, &map, &span, &why);
    free(text);
    if (!ok) {
        printf("error reading ranges in the file! Aborting!\n");
        Log_printf("RangeGateDb_load: %s: bad %s, map not loaded\n", path, why);
        return 0;
    }
    RangeGateDb_freeMem();
    s_rg.map = std::move(map);
    widenLayer(span);
    const RangeGate& first = s_rg.map.gates.front();
    s_rg.firstAzimuth = (float)(first.azimuth * kDegToRad);
    s_rg.lastAzimuth = (float)(s_rg.map.gates.back().azimuth * kDegToRad);
    Position_set(&s_rg.mapOrigin, first.x, first.y, 0.0f, PositionMetric);
    Radar_setCoordinates(s_rg.mapOrigin.x, s_rg.mapOrigin.y, 0.0f, PositionMetric);
    const float rangeKm = (float)(std::fabs((double)s_rg.map.ranges.back()) / 1000.0);
    Radar_setRanges(rangeKm, rangeKm);
    s_rg.loaded = 1;
    presetMapView();
    RangeGateDb_display(1);
    RangeGateDb_lightAll();
    return 1;
}

// ---- Extracts and libraries

// An extract or a library aspect: the head's four numbers, up to the
// head's count of ranges, up to its count of gate lines (an empty line
// ends them early), each with up to one value per range. False when the
// head does not read.
static bool readSignature(const char** p, RangeGateSignature* sig, DbSpan* span) {
    float head[4];
    if (atLineEnd(*p) || !readNumber(p, &head[0])) return false;
    for (int i = 1; i < 4; i++)
        if (!readField(p, &head[i])) return false;
    const int rangeCount = Num_toUShort(head[0]);
    const int gateCount = Num_toUShort(head[1]);
    sig->minDist = Num_toInt(head[2]);
    sig->maxDist = Num_toInt(head[3]);
    *p = skipLine(*p);
    for (int i = 0; i < rangeCount && !atLineEnd(*p); i++) {
        float v = 0;
        if (!readNumber(p, &v)) break;
        sig->ranges.push_back(Num_toInt(v));
    }
    *p = skipLine(*p);
    for (int g = 0; g < gateCount && !atLineEnd(*p); g++) {
        RangeGate gate{};
        if (!readNumber(p, &gate.azimuth)) {
            *p = skipLine(*p);
            break;
        }
        for (size_t j = 0; j < sig->ranges.size() && !atLineEnd(*p); j++) {
            float v = 0;
            if (!readNumber(p, &v)) break;
            gate.values.push_back(v);
            widen(span, v);
        }
        *p = skipLine(*p);
        sig->gates.push_back(std::move(gate));
    }
    return true;
}

static void copyName(char* out, const char* name) {
    snprintf(out, kRangeGateNameSize, "%s", name);
}

static RangeGateLibraryEntry* findOrAddEntry(const char* name) {
    RangeGateLibraryEntry* entry = RangeGateDb_findSignature(name);
    if (entry) return entry;
    s_rg.library.push_back(RangeGateLibraryEntry{});
    entry = &s_rg.library.back();
    copyName(entry->name, name);
    entry->aspects.reserve(10);
    return entry;
}

// "A340.30.dot": the signature's name, its aspect angle in whole degrees,
// and the extension, with points between them.
static void nameAndAngle(const char* file, char* name, int* angle) {
    int count = 0;
    char** words = Util_split(Util_baseName(file), '.', &count);
    copyName(name, count >= 1 ? words[0] : "");
    *angle = count >= 2 ? (int)Num_clamp(strtol(words[1], nullptr, 10), -32768L, 32767L) : 0;
}

// Kind 1 adds the extract as the entry's next aspect; kind 2 appends it as
// the shadow of the entry's last aspect.
static int loadExtract(const char* path, const char* file, int kind) {
    char* text = Util_readFile(path);
    if (!text) return 0;
    RangeGateSignature sig{};
    DbSpan span = emptySpan();
    const char* p = text;
    const bool ok = readSignature(&p, &sig, &span);
    free(text);
    if (!ok) {
        Log_printf("RangeGateDb_load: %s: bad extract head, nothing loaded\n", path);
        return 0;
    }
    widenLayer(span);
    char name[kRangeGateNameSize];
    int angle = 0;
    nameAndAngle(file, name, &angle);
    RangeGateLibraryEntry* entry = findOrAddEntry(name);
    if (kind == 1) {
        if (entry->aspects.size() >= (size_t)kRangeGateMaxAspects) {
            Log_printf("RangeGateDb_load: %s: %s has %d aspects already, aspect dropped\n", path,
                       entry->name, kRangeGateMaxAspects);
            return 2;
        }
        entry->aspects.push_back(std::move(sig));
        entry->aspectAngles.push_back((int16_t)angle);
    } else if (!entry->aspects.empty()) {
        RangeGateDb_appendShadow(&entry->aspects.back(), &sig);
    }
    return 2;
}

// The shadow's ranges beyond the aspect's last range, and the values of
// every shadow gate at the azimuth of an aspect gate, are appended. No
// gate takes more values than the aspect has ranges.
void RangeGateDb_appendShadow(RangeGateSignature* aspect, const RangeGateSignature* shadow) {
    if (!aspect || !shadow) return;
    size_t from = 0;
    if (!aspect->ranges.empty()) {
        const int32_t last = aspect->ranges.back();
        while (from < shadow->ranges.size() && shadow->ranges[from] <= last) from++;
    }
    aspect->ranges.insert(aspect->ranges.end(), shadow->ranges.begin() + (long)from, shadow->ranges.end());
    for (const RangeGate& sg : shadow->gates) {
        for (RangeGate& ag : aspect->gates) {
            if (std::fabs(sg.azimuth - ag.azimuth) >= 0.001f) continue;
            for (size_t j = from; j < sg.values.size() && ag.values.size() < aspect->ranges.size(); j++)
                ag.values.push_back(sg.values[j]);
        }
    }
}

// A name runs up to a tab or a line end, so "F-16" reads back as written.
static const char* readLibraryName(const char* p, char* name) {
    int n = 0;
    for (; *p && *p != '\t' && *p != '\r' && *p != '\n'; p++)
        if (n < kRangeGateNameSize - 1) name[n++] = *p;
    name[n] = '\0';
    return *p ? p + 1 : p;
}

static bool parseLibrary(const char* text, RangeGateLibraryEntry* entry, DbSpan* span, const char** why) {
    const char* p = readLibraryName(text, entry->name);
    if (!entry->name[0]) { *why = "no name"; return false; }
    float value = 0, count = 0;
    if (atLineEnd(p) || !readNumber(&p, &value) || !readField(&p, &count)) { *why = "value line"; return false; }
    if (!(count >= 0.0f && count <= (float)kRangeGateMaxAspects)) { *why = "aspect count"; return false; }
    const int aspects = (int)count;
    entry->libraryValue = value;
    p = skipLine(p);
    for (int i = 0; i < aspects && !atLineEnd(p); i++) {
        float a = 0;
        if (!readNumber(&p, &a)) break;
        entry->aspectAngles.push_back(Num_toShort(a));
    }
    p = skipLine(p);
    for (int i = 0; i < aspects && !atLineEnd(p); i++) {
        RangeGateSignature sig{};
        if (!readSignature(&p, &sig, span)) break;
        entry->aspects.push_back(std::move(sig));
    }
    // The aspect count is what was read; angles without an aspect go.
    entry->aspectAngles.resize(entry->aspects.size(), 0);
    return true;
}

int RangeGateDb_loadLib(const char* file) {
    if (!file || !*file) return 0;
    std::string path = file;
    char* text = Util_readFile(file);
    if (!text) {
        path = dataPath("\\Data\\RawData\\", file);
        text = Util_readFile(path.c_str());
    }
    if (!text) return 0;
    RangeGateLibraryEntry entry{};
    DbSpan span = emptySpan();
    const char* why = "";
    const bool ok = parseLibrary(text, &entry, &span, &why);
    free(text);
    if (!ok) {
        Log_printf("RangeGateDb_loadLib: %s: bad %s, nothing loaded\n", path.c_str(), why);
        return 0;
    }
    widenLayer(span);
    RangeGateDb_centreSignatures(&entry);
    // A library read again replaces the entry of its name.
    RangeGateLibraryEntry* old = RangeGateDb_findSignature(entry.name);
    if (old) *old = std::move(entry);
    else s_rg.library.push_back(std::move(entry));
    return 2;
}

// Ranges relative to the middle of the range window, gates spread evenly
// about 0 over the signature's azimuth extent. An aspect already centred
// (minDist below 0) or without gates is left alone.
void RangeGateDb_centreSignatures(RangeGateLibraryEntry* entry) {
    if (!entry) return;
    for (RangeGateSignature& a : entry->aspects) {
        if (a.minDist < 0 || a.gates.empty()) continue;
        const int32_t mid = (int32_t)(((int64_t)a.minDist + a.maxDist) / 2);
        for (int32_t& r : a.ranges) r = Num_toInt((double)r - mid);
        a.minDist = Num_toInt((double)a.minDist - mid);
        a.maxDist = Num_toInt((double)a.maxDist - mid);
        const size_t n = a.gates.size();
        double extent = std::fmod((double)a.gates[0].azimuth - a.gates[n - 1].azimuth, 360.0);
        if (extent > 180.0) extent -= 360.0;
        else if (extent < -180.0) extent += 360.0;
        const double half = std::fabs(extent) / 2.0;
        for (size_t j = 0; j < n; j++)
            a.gates[j].azimuth = n == 1 ? 0.0f : (float)(-half + 2.0 * half * (double)j / (double)(n - 1));
    }
}

RangeGateLibraryEntry* RangeGateDb_findSignature(const char* name) {
    if (!name) return nullptr;
    for (RangeGateLibraryEntry& e : s_rg.library)
        if (strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

// ---- Writing

static void writeSignature(FILE* f, const RangeGateSignature& s, int minDist, int maxDist) {
    fprintf(f, "%d\t%d\t%d\t%d\n", (int)s.ranges.size(), (int)s.gates.size(), minDist, maxDist);
    for (int32_t r : s.ranges) fprintf(f, "%d\t", r);
    fprintf(f, "\n");
    for (const RangeGate& g : s.gates) {
        fprintf(f, "%f\t", g.azimuth);
        for (float v : g.values) fprintf(f, "%f\t", v);
        fprintf(f, "\n");
    }
}

std::string RangeGateDb_plainName(const char* name) {
    std::string out;
    for (const char* p = name ? name : ""; *p; p++) {
        const char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (plain && !(c == '.' && out.empty())) out += c;
    }
    return out;
}

// The first entry goes to Data/RawData under its name made plain, so no
// name can reach outside that folder.
void RangeGateDb_saveLib() {
    if (s_rg.library.empty()) return;
    const RangeGateLibraryEntry& e = s_rg.library.front();
    const std::string plain = RangeGateDb_plainName(e.name);
    if (plain.empty()) {
        Log_printf("RangeGateDb_saveLib: library name \"%s\" has no usable character, nothing written\n", e.name);
        return;
    }
    const std::string path = dataPath("\\Data\\RawData\\", plain.c_str(), ".rglib");
    FILE* f = Plat_open(path.c_str(), "w");
    if (!f) {
        Log_printf("RangeGateDb_saveLib: cannot write %s\n", path.c_str());
        return;
    }
    fprintf(f, "%s\n", e.name);
    fprintf(f, "%f\t%d\n", e.libraryValue, (int)e.aspects.size());
    for (int16_t a : e.aspectAngles) fprintf(f, "%d\t", a);
    fprintf(f, "\n");
    for (const RangeGateSignature& a : e.aspects) writeSignature(f, a, a.minDist, a.maxDist);
    fclose(f);
}

// The gates in [minAngle, maxAngle] degrees and the ranges in [minDist,
// maxDist] metres of the map, as a copy: the map itself stays whole, so a
// shadow extract after a target extract still reaches behind the target.
static RangeGateSignature trimmedMap(float minAngle, float maxAngle, int minDist, int maxDist) {
    const RangeGateSignature& map = s_rg.map;
    std::vector<size_t> keep;
    RangeGateSignature cut{};
    for (size_t j = 0; j < map.ranges.size(); j++) {
        if (map.ranges[j] < minDist || map.ranges[j] > maxDist) continue;
        keep.push_back(j);
        cut.ranges.push_back(map.ranges[j]);
    }
    for (const RangeGate& g : map.gates) {
        if (g.azimuth < minAngle || g.azimuth > maxAngle) continue;
        RangeGate out = g;
        out.values.clear();
        for (size_t j : keep)
            if (j < g.values.size()) out.values.push_back(g.values[j]);
        cut.gates.push_back(std::move(out));
    }
    return cut;
}

void RangeGateDb_writeOutput(float minAngle, float maxAngle, int minDist, int maxDist, const char* extension) {
    if (!s_rg.loaded) return;
    const RangeGateSignature cut = trimmedMap(minAngle, maxAngle, minDist, maxDist);
    const std::string path = dataPath("\\Data\\RawData\\output", extension ? extension : "");
    FILE* f = Plat_open(path.c_str(), "w");
    if (!f) {
        Log_printf("RangeGateDb_writeOutput: cannot write %s\n", path.c_str());
        return;
    }
    writeSignature(f, cut, minDist, maxDist);
    fclose(f);
}

void RangeGateDb_saveDot(float minAngle, float maxAngle, int minDist, int maxDist) {
    RangeGateDb_writeOutput(minAngle, maxAngle, minDist, maxDist, ".dot");
}

void RangeGateDb_saveSdw(float minAngle, float maxAngle, int minDist, int maxDist) {
    RangeGateDb_writeOutput(minAngle, maxAngle, minDist, maxDist, ".sdw");
}

// ---- Screen form

// The dB window: centre minDb + meanDb x (maxDb - minDb), half-width
// rangeDb x (maxDb - minDb) / 2. A window of no width (or an inverted one)
// is a threshold at its centre.
int RangeGateDb_level(float v) {
    const double span = (double)s_rg.maxDb - s_rg.minDb;
    const double c = s_rg.minDb + s_rg.meanDb * span;
    const double w = s_rg.rangeDb * span / 2.0;
    if (!(w > 0.0) || !std::isfinite(w)) return v >= c ? 255 : 0;
    const double level = 255.0 * ((double)v - (c - w)) / (2.0 * w);
    if (!(level >= 0.0)) return 0;
    if (level > 255.0) return 255;
    return (int)level;
}

static float drawableAzimuth(float gateDegrees) {
    return (float)(((double)g_runtime.rotationOffset + gateDegrees) * kDegToRad);
}

// Levels and screen positions of one gate's cells; cells beyond the gate's
// values are hidden.
static void buildCells(GateDrawable* gd, const RangeGate& g, const std::vector<int32_t>& ranges) {
    gd->cells.resize(ranges.size());
    const float bx = BMode_azimuthToX((float)(g.azimuth * kDegToRad));
    for (size_t j = 0; j < ranges.size(); j++) {
        GateCell& cell = gd->cells[j];
        const bool valued = j < g.values.size();
        cell.hidden = valued ? 0 : 1;
        cell.level = valued ? (uint8_t)RangeGateDb_level(g.values[j]) : 0;
        Position p;
        Position_offset(&p, &s_rg.mapOrigin, gd->azimuth, 0.0f, (float)ranges[j]);
        Radar_worldToScreen(&p, &cell.x, &cell.y);
        cell.bX = Num_toShort(bx);
        cell.bY = Num_toShort(BMode_rangeToY((float)(ranges[j] / 1000.0)));
    }
}

void RangeGateDb_setSpotSizes(RangeGateDrawable* d, int cellCount) {
    if (!d) return;
    d->nearSpot = d->farSpot = kFixedSpot;
    if (d->gates.size() < 2 || cellCount < 1) return;
    const std::vector<GateCell>& a = d->gates[0].cells;
    const std::vector<GateCell>& b = d->gates[1].cells;
    if (a.size() < (size_t)cellCount || b.size() < (size_t)cellCount) return;
    const size_t n = (size_t)cellCount - 1;
    const double nearSpot = Geom_distance(a[0].x, a[0].y, b[0].x, b[0].y);
    const double farSpot = Geom_distance(a[n].x, a[n].y, b[n].x, b[n].y);
    if (std::isfinite(nearSpot) && std::isfinite(farSpot)) {
        d->nearSpot = (float)nearSpot;
        d->farSpot = (float)farSpot;
    }
}

// The map's drawable follows the map's counts; a gate keeps its brightness.
void RangeGateDb_buildMap() {
    if (!s_rg.loaded || !s_rg.displayed) return;
    RangeGateDrawable& d = s_rg.mapDrawable;
    d.gates.resize(s_rg.map.gates.size(), GateDrawable{0.0f, 0.0f, {}});
    for (size_t i = 0; i < s_rg.map.gates.size(); i++) {
        d.gates[i].azimuth = drawableAzimuth(s_rg.map.gates[i].azimuth);
        buildCells(&d.gates[i], s_rg.map.gates[i], s_rg.map.ranges);
    }
    RangeGateDb_setSpotSizes(&d, (int)s_rg.map.ranges.size());
}

// Inside the target's window only the strong cells are drawn; behind it
// (its shadow) only the weak, dark ones, over the map.
static void hideTargetCells(GateDrawable* gd, const RangeGate& g, const RangeGateSignature& s) {
    std::vector<GateCell>& cells = gd->cells;
    for (size_t j = 0; j < cells.size() && j < g.values.size(); j++) {
        const float v = g.values[j];
        const bool inside = s.ranges[j] <= s.maxDist;
        if ((inside && v < 0.5f * s_rg.minDb) || (!inside && v > 0.6f * s_rg.minDb)) cells[j].hidden = 1;
    }
    const size_t n = cells.size();
    for (size_t j = 1; j + 1 < n; j++)
        if (cells[j - 1].hidden && cells[j + 1].hidden) cells[j].hidden = 1;
    for (size_t j = 1; j + 1 < n; j++)
        if (cells[j].level + 10 < cells[j - 1].level && cells[j].level + 10 < cells[j + 1].level)
            cells[j].hidden = 1;
}

void RangeGateDb_buildDrawable(RangeGateDrawable* d, const RangeGateSignature* s) {
    if (!d || !s) return;
    d->gates.resize(s->gates.size());
    for (size_t i = 0; i < s->gates.size(); i++) {
        GateDrawable& gd = d->gates[i];
        gd.brightness = s_rg.contrast;
        gd.azimuth = drawableAzimuth(s->gates[i].azimuth);
        buildCells(&gd, s->gates[i], s->ranges);
        hideTargetCells(&gd, s->gates[i], *s);
    }
}

void RangeGateDb_rebuild() {
    RangeGateDb_buildMap();
    for (size_t i = 0; i < s_rg.targets.size(); i++)
        RangeGateDb_buildDrawable(&s_rg.targetDrawables[i], &s_rg.targets[i]);
}

// ---- Sweep and decay

// The angle is first brought into the turn of the map's azimuths, so a
// beam given in -pi..pi finds a map that lies across south.
int RangeGateDb_gateIndexOf(float angle) {
    if (!s_rg.loaded || s_rg.map.gates.empty() || !std::isfinite(angle)) return -1;
    const double first = s_rg.firstAzimuth, last = s_rg.lastAzimuth;
    const double mid = (first + last) / 2.0;
    const double a = mid + Num_wrap((double)angle - mid, -M_PI, 2.0 * M_PI);
    const double span = last - first;
    if (span == 0.0) return std::fabs(a - first) < 1e-6 ? 0 : -1;
    return Num_toInt((double)s_rg.map.gates.size() * (a - first) / span);
}

// Each frame lights the gates from the last position up to the gate before
// k (k itself when the beam has not moved); a cyclic sweep that wrapped
// starts again from its first or last gate.
static void lightUpTo(int k) {
    std::vector<GateDrawable>& gates = s_rg.mapDrawable.gates;
    const int count = (int)gates.size();
    if (k < 0 || k >= count) return;
    if (Wiper_mode() == 1) {
        if (Wiper_rSign() > 0 && k < s_rg.currentGate) s_rg.currentGate = 0;
        else if (Wiper_rSign() <= 0 && k > s_rg.currentGate) s_rg.currentGate = count - 1;
    }
    s_rg.currentGate = Num_clamp(s_rg.currentGate, 0, count - 1);
    for (;;) {
        gates[(size_t)s_rg.currentGate].brightness = s_rg.contrast;
        if (s_rg.currentGate == k) break;
        s_rg.currentGate += s_rg.currentGate < k ? 1 : -1;
        if (s_rg.currentGate == k) break;
    }
}

void RangeGateDb_update(float beamAngle) {
    if (!s_rg.displayed) return;
    lightUpTo(RangeGateDb_gateIndexOf(beamAngle));
    const std::vector<GateDrawable>& mapGates = s_rg.mapDrawable.gates;
    const double offset = g_runtime.rotationOffset * kDegToRad;
    for (RangeGateDrawable& t : s_rg.targetDrawables) {
        for (GateDrawable& g : t.gates) {
            const int k = RangeGateDb_gateIndexOf((float)(g.azimuth - offset));
            if (k >= 0 && (size_t)k < mapGates.size()) g.brightness = mapGates[(size_t)k].brightness;
        }
    }
}

static void decayGates(std::vector<GateDrawable>* gates) {
    for (GateDrawable& g : *gates) {
        if (g.brightness > 0.01f) g.brightness -= s_rg.decayStep;
        else g.brightness = 0.0f;
    }
}

void RangeGateDb_decay() {
    if (!s_rg.displayed) return;
    decayGates(&s_rg.mapDrawable.gates);
    for (RangeGateDrawable& t : s_rg.targetDrawables) decayGates(&t.gates);
}

void RangeGateDb_lightAll() {
    for (GateDrawable& g : s_rg.mapDrawable.gates) g.brightness = s_rg.contrast;
}

// ---- Drawing

// Green phosphor points, farthest cell first. A point primitive lasts as
// long as the whole-pixel part of the spot size does; spot 0 means the
// drawable's own sizes, growing from the first range to the last.
static void drawDrawable(const RangeGateDrawable& d, float spot, int mode) {
    bool open = false;
    int whole = -1;
    for (const GateDrawable& g : d.gates) {
        const size_t count = g.cells.size();
        for (size_t n = count; n-- > 0;) {
            const GateCell& cell = g.cells[n];
            if (cell.hidden) continue;
            const float s = spot != 0.0f ? spot
                                         : d.nearSpot + (d.farSpot - d.nearSpot) * (float)n / (float)count;
            if (!open || Num_toInt(s) != whole) {
                if (open) glEnd();
                const float size = s / 1.5f;
                glPointSize(size >= 1.0f ? size : 1.0f);
                glBegin(GL_POINTS);
                open = true;
                whole = Num_toInt(s);
            }
            const float f = s_rg.contrast * (float)cell.level / 255.0f * g.brightness;
            glColor3f(0.3f * f, f, 0.1f * f);
            if (mode == 4) glVertex2f(cell.bX, cell.bY);
            else glVertex2f(cell.x, cell.y);
        }
    }
    if (open) glEnd();
}

void RangeGateDb_draw() {
    if (!s_rg.displayed) return;
    const int mode = g_runtime.radarMode;
    if (mode != 1 && mode != 2 && mode != 4) return;
    glEnable(GL_POINT_SMOOTH);
    drawDrawable(s_rg.mapDrawable, 0.0f, mode);
    for (const RangeGateDrawable& t : s_rg.targetDrawables) drawDrawable(t, kFixedSpot, mode);
    glDisable(GL_POINT_SMOOTH);
}

// ---- Targets

static double headingDegrees(float heading) {
    double h = std::fmod(heading * 180.0 / M_PI, 360.0);
    if (h > 180.0) h -= 360.0;
    else if (h < -180.0) h += 360.0;
    return h;
}

// The aspect whose angle is nearest the heading's, by magnitude: the
// signature looks the same from either side, mirrored. A tie takes the
// later aspect.
static size_t nearestAspect(const RangeGateLibraryEntry& e, double h) {
    size_t best = 0;
    double bestDiff = INFINITY;
    for (size_t i = 0; i < e.aspects.size(); i++) {
        double diff = std::fabs(h) - std::abs((int)e.aspectAngles[i]);
        if (diff > 180.0) diff -= 360.0;
        else if (diff < -180.0) diff += 360.0;
        if (std::fabs(diff) <= bestDiff) {
            bestDiff = std::fabs(diff);
            best = i;
        }
    }
    return best;
}

int RangeGateDb_placeTarget(int id, const char* typeName, float azimuth, float range, float heading) {
    if (!typeName || !std::isfinite(azimuth) || !std::isfinite(range) || !std::isfinite(heading)) return 0;
    const double h = headingDegrees(heading);
    const double R = (double)range * 1000.0;
    const double A = azimuth * 180.0 / M_PI;
    const RangeGateSignature* old = RangeGateDb_findTarget(id);
    if (old && std::fabs(old->azimuth - A) < 1.0 && std::fabs(old->range - R) < 1.0 &&
        std::fabs(old->heading - h) < 1.0)
        return 0;
    const RangeGateLibraryEntry* entry = RangeGateDb_findSignature(typeName);
    if (!entry || entry->aspects.empty()) return 0;
    const size_t best = nearestAspect(*entry, h);
    const int aspectAngle = entry->aspectAngles[best];

    RangeGateSignature record = entry->aspects[best];
    record.id = id;
    record.heading = (int16_t)h;
    record.range = Num_toInt(R);
    record.azimuth = (float)A;
    for (int32_t& r : record.ranges) r = Num_toInt(r + R);
    record.minDist = Num_toInt(record.minDist + R);
    record.maxDist = Num_toInt(record.maxDist + R);
    for (RangeGate& g : record.gates) g.azimuth = (float)(g.azimuth + A);
    // Seen from the other side the signature is mirrored in azimuth.
    if (aspectAngle != 0 && std::abs(aspectAngle) != 180 && (aspectAngle < 0) != (h < 0)) {
        const size_t n = record.gates.size();
        for (size_t j = 0; j < n / 2; j++)
            std::swap(record.gates[j].azimuth, record.gates[n - 1 - j].azimuth);
    }
    RangeGateDb_storeTarget(&record, id);
    return 1;
}

static long targetIndex(int id) {
    for (size_t i = 0; i < s_rg.targets.size(); i++)
        if (s_rg.targets[i].id == id) return (long)i;
    return -1;
}

// A record of a stored id replaces the old one; a new id is appended while
// the table has room. The record's contents move into the table.
void RangeGateDb_storeTarget(RangeGateSignature* record, int id) {
    if (!record) return;
    long i = targetIndex(id);
    if (i < 0) {
        if (s_rg.targets.size() >= kMaxTargets) {
            Log_printf("RangeGateDb_storeTarget ERROR. Maximum of %d reached!\n", (int)kMaxTargets);
            return;
        }
        s_rg.targets.push_back(RangeGateSignature{});
        s_rg.targetDrawables.push_back(RangeGateDrawable{});
        i = (long)s_rg.targets.size() - 1;
    }
    s_rg.targets[(size_t)i] = std::move(*record);
    s_rg.targets[(size_t)i].id = id;
    RangeGateDrawable& d = s_rg.targetDrawables[(size_t)i];
    d.id = id;
    RangeGateDb_buildDrawable(&d, &s_rg.targets[(size_t)i]);
}

RangeGateSignature* RangeGateDb_findTarget(int id) {
    const long i = targetIndex(id);
    return i < 0 ? nullptr : &s_rg.targets[(size_t)i];
}

const RangeGateDrawable* RangeGateDb_targetDrawable(int id) {
    const long i = targetIndex(id);
    return i < 0 ? nullptr : &s_rg.targetDrawables[(size_t)i];
}

// ---- Commands and set-up

int RangeGateDb_load(const char* file, int kind) {
    if (!file || !*file) return 0;
    std::string path = file;
    if (!Util_fileExists(file)) {
        path = dataPath("\\Data\\", file);
        if (!Util_fileExists(path.c_str())) {
            Log_printf("RangeGateDb_load: %s not found\n", file);
            return 0;
        }
    }
    switch (kind) {
    case 0: return loadMap(path.c_str());
    case 1:
    case 2: return loadExtract(path.c_str(), file, kind);
    case 3: return RangeGateDb_loadLib(path.c_str());
    default:
        Log_printf("RangeGateDb_load: %s: unknown kind %d\n", file, kind);
        return 0;
    }
}

void RangeGateDb_mean_dB(float f) {
    if (!std::isfinite(f)) return;
    s_rg.meanDb = f;
    RangeGateDb_rebuild();
}

void RangeGateDb_range_dB(float f) {
    if (!std::isfinite(f)) return;
    s_rg.rangeDb = f;
    RangeGateDb_rebuild();
}

void RangeGateDb_display(int on) {
    s_rg.displayed = on;
    if (on == 1) RangeGateDb_buildMap();
}

void RangeGateDb_setContrast(float f) {
    if (!std::isfinite(f)) return;
    s_rg.contrast = Num_clamp(f, 0.0f, 6.0f);
    RangeGateDb_rebuild();
}

void RangeGateDb_setDecay(float f) {
    if (std::isfinite(f)) s_rg.decayStep = f;
}

void RangeGateDb_freeMem() {
    s_rg.map = RangeGateSignature{};
    s_rg.library.clear();
    s_rg.targets.clear();
    s_rg.targetDrawables.clear();
    s_rg.mapDrawable = RangeGateDrawable{};
    s_rg.minDb = kNoMinDb;
    s_rg.maxDb = kNoMaxDb;
    s_rg.loaded = 0;
    s_rg.currentGate = 0;
    RangeGateDb_display(0);
}

void RangeGateDb_init() {
    s_rg = RangeGateState{};
    Position_clear(&s_rg.mapOrigin);
    s_rg.minDb = kNoMinDb;
    s_rg.maxDb = kNoMaxDb;
    RangeGateDb_setContrast(1.0f);
    s_rg.decayStep = 0.01f;
    s_rg.meanDb = 0.5f;
    s_rg.rangeDb = 0.5f;
}

RangeGateView RangeGateDb_view() {
    RangeGateView v;
    v.map = &s_rg.map;
    v.loaded = s_rg.loaded;
    v.displayed = s_rg.displayed;
    v.contrast = s_rg.contrast;
    v.decayStep = s_rg.decayStep;
    v.meanDb = s_rg.meanDb;
    v.rangeDb = s_rg.rangeDb;
    v.minDb = s_rg.minDb;
    v.maxDb = s_rg.maxDb;
    v.firstAzimuth = s_rg.firstAzimuth;
    v.lastAzimuth = s_rg.lastAzimuth;
    v.currentGate = s_rg.currentGate;
    v.libraryCount = s_rg.library.size();
    v.targetCount = s_rg.targets.size();
    v.mapDrawable = &s_rg.mapDrawable;
    return v;
}

const RangeGateLibraryEntry* RangeGateDb_libraryEntry(size_t i) {
    return i < s_rg.library.size() ? &s_rg.library[i] : nullptr;
}
