// dteddb.cpp -- the elevation layer: ".elev" tile files, the colour ramp,
// and the terrain raster with its line-of-sight masking.
//
// A load reads the whole file into new tiles first; only a file that parses
// replaces the terrain. A rebuild samples each tile into spots filed by
// bearing into 360 one-degree cells; the sweep lights the degrees it passes
// (DtedDb_update), each lit degree decides once which of its spots show,
// and lit degrees fade (DtedDb_decay). Everything is in s_dted.
//
// Sections: State, Ramp and colours, Loading, Commands, Cells, Projection
// and build, Sweep and line of sight, Drawing, Read-outs.

#include "dteddb.h"

#include "bmode.h"
#include "dbank.h"
#include "draw.h"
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
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// ---- State

struct DtedState {
    ElevationTile**    tiles;           // the loaded tiles in file order; null when none
    int                tileCount;
    ElevationRampEntry ramp[kDtedRampSize];
    int                rampCount;       // 10 once a file is loaded, else 0
    int                displayed;       // the layer is drawn while non-zero
    int                processEchoes;   // set by DtedDb_process, read by nothing else
    int                colorize;        // 1: heights by the ramp; 0: by the base colour
    int                mode;            // 0 terrain off, 1 line of sight, 2 all terrain
    float              contrast;        // brightness factor of the drawing, 0..2
    float              decayStep;       // brightness lost per decaying frame
    float              accuracy;        // stored only
    float              losAccuracy;     // line-of-sight tolerance in pixels, 1..10
    DtedCorner         corner1, corner2;   // the file's box, metric; z: lowest and highest height
    Position           originSnapshot;  // the radar origin at the last projection
    int16_t            rebuildRequest;  // 0 none, 1 re-project, 2 rebuild
    int                currentDegree;   // the next degree the sweep lights
    int                turnFlag;        // the sweep's turn flag at the last turn end
    TerrainCell        cells[kDtedCells];
    VisibleCell        visible[kDtedCells];
    TerrainPoint*      scratch;         // the range sort's second table
    int                scratchCapacity;
};

static DtedState s_dted = [] {
    DtedState s{};
    s.displayed = 1;
    s.processEchoes = 1;
    s.mode = 2;
    s.contrast = 0.75f;
    s.decayStep = 0.008f;
    s.accuracy = 1.0f;
    s.losAccuracy = 5.0f;
    s.rebuildRequest = 1;
    return s;
}();

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kCellStep = 50;             // cells and lists grow in steps of this many points
constexpr int kCellCapacityMax = 65500;   // the largest step that fits a 16-bit capacity
constexpr int kPointBytes = 22;           // what one spot costs, for the stride rule
constexpr uint64_t kTileBudgetMiB = 100;  // a tile's spots stay within this
constexpr float kDrawFloor = 0.01f;       // brightness below which a degree is dark
constexpr int kMinTileRecordBytes = 9;    // "1 0 0 0 0": the shortest tile record

static const ElevationRampEntry kBuiltinRamp[kDtedRampSize] = {
    {0, 128, 0, 0, 1.0f},      {0, 206, 0, 50, 1.0f},     {96, 247, 4, 100, 1.0f},
    {198, 255, 100, 150, 1.0f}, {186, 200, 11, 200, 1.0f}, {226, 242, 26, 300, 1.0f},
    {219, 170, 125, 400, 1.0f}, {200, 125, 58, 600, 1.0f}, {198, 85, 30, 800, 1.0f},
    {255, 0, 0, 1000, 1.0f},
};

// Requests only rise until DtedDb_update serves them: a re-projection asked
// for after a rebuild must not cancel the rebuild.
static void request(int level) {
    if (s_dted.rebuildRequest < level) s_dted.rebuildRequest = (int16_t)level;
}

// ---- Ramp and colours

// The file's ramp once loaded; the built-in one before.
static const ElevationRampEntry* rampTable() {
    return s_dted.rampCount == kDtedRampSize ? s_dted.ramp : kBuiltinRamp;
}

static int channelOf(const ElevationRampEntry& e, int ch) {
    return ch == 0 ? e.red : (ch == 1 ? e.green : e.blue);
}

// By the ramp: linear between the two entries that bracket h, in integer
// arithmetic with truncating division; below the first entry its colour,
// above the last the last one's.
static int rampChannel(int h, int ch) {
    const ElevationRampEntry* r = rampTable();
    if (h < r[0].height) return channelOf(r[0], ch);
    for (int i = 0; i < kDtedRampSize - 1; i++) {
        const int h0 = r[i].height, h1 = r[i + 1].height;
        if (h < h0 || h > h1) continue;
        const int c0 = channelOf(r[i], ch), c1 = channelOf(r[i + 1], ch);
        if (h1 == h0) return c0;
        return ((c1 - c0) * h - h0 * c1 + h1 * c0) / (h1 - h0);
    }
    return channelOf(r[kDtedRampSize - 1], ch);
}

// By the base colour: sea level and below is black, and the land darkens to
// 0.6 of its colour at the view's edge.
static int baseChannel(int h, uint16_t q, int ch) {
    const double W = g_radarView.viewWidth;
    const double d = (h < 2) ? 0.0 : (W > 0 ? (W - 0.4 * q) / W : 1.0);
    const double v = g_runtime.baseColor[ch] * 512.0 * d;
    if (!(v > 0.0)) return 0;
    return v > 255.0 ? 255 : (int)v;
}

static uint8_t colourOf(int h, uint16_t q, int ch) {
    return (uint8_t)(s_dted.colorize ? rampChannel(h, ch) : baseChannel(h, q, ch));
}

uint8_t DtedDb_redOf(const ElevationTile*, int h, uint16_t q) { return colourOf(h, q, 0); }
uint8_t DtedDb_greenOf(const ElevationTile*, int h, uint16_t q) { return colourOf(h, q, 1); }
uint8_t DtedDb_blueOf(const ElevationTile*, int h, uint16_t q) { return colourOf(h, q, 2); }

// The built-in colours from lo up to hi (at least 20 m) in ten equal steps.
// Terrain that never rises above 0 keeps the file's own ramp.
void DtedDb_spreadRamp(float lo, float hi) {
    if (!(hi > 0.0f)) return;
    if (lo > hi) std::swap(lo, hi);
    const float top = std::fabs(hi) < 20.0f ? 20.0f : hi;
    const float step = std::fabs((top - lo) / 10.0f);
    float running = lo;
    for (int i = 0; i < kDtedRampSize; i++) {
        s_dted.ramp[i] = kBuiltinRamp[i];
        s_dted.ramp[i].height = Num_toShort(running);
        running += step;
    }
    s_dted.rampCount = kDtedRampSize;
}

void DtedDb_recolor() {
    request(1);
    DtedDb_spreadRamp(s_dted.corner1.pos.z, s_dted.corner2.pos.z);
    request(2);
}

// ---- Loading
//
// The file is hostile: every count is checked against what the file can
// still hold before anything is allocated for it, and the first problem
// ends the load with one log line naming the file and the problem.

struct ElevReader {
    FILE*     file;
    long long size;        // bytes of the file
    char      error[160];  // the first problem; empty while all is well
};

// What a parse builds before it replaces the layer's terrain.
struct ElevFile {
    ElevationRampEntry ramp[kDtedRampSize];
    int                version;
    DtedCorner         corner1, corner2;
    ElevationTile**    tiles;
    int                tileCount;   // tiles read so far
};

static bool failed(const ElevReader* r) { return r->error[0] != 0; }

static void fail(ElevReader* r, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void fail(ElevReader* r, const char* fmt, ...) {
    if (failed(r)) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(r->error, sizeof r->error, fmt, ap);
    va_end(ap);
}

static long long remaining(const ElevReader* r) {
    const long pos = ftell(r->file);
    return pos < 0 ? 0 : r->size - pos;
}

// Any white space of the format skips all white space of the file there.
static int skipSpace(ElevReader* r) {
    int c;
    do c = getc(r->file);
    while (c != EOF && isspace(c));
    if (c != EOF) ungetc(c, r->file);
    return c;
}

static bool readInt(ElevReader* r, int* out, const char* what) {
    if (failed(r)) return false;
    int c = skipSpace(r);
    if (c == EOF) { fail(r, "the file ends before %s", what); return false; }
    c = getc(r->file);
    const bool negative = (c == '-');
    if (c == '-' || c == '+') c = getc(r->file);
    long long v = 0;
    int digits = 0;
    for (; c != EOF && c >= '0' && c <= '9'; c = getc(r->file), digits++) {
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) { fail(r, "%s is out of range", what); return false; }
    }
    if (c != EOF) ungetc(c, r->file);
    if (digits == 0) { fail(r, "%s is not a number", what); return false; }
    v = negative ? -v : v;
    if (v > 2147483647LL) { fail(r, "%s is out of range", what); return false; }
    *out = (int)v;
    return true;
}

static bool isFloatChar(int c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

static bool readFloat(ElevReader* r, float* out, const char* what) {
    if (failed(r)) return false;
    if (skipSpace(r) == EOF) { fail(r, "the file ends before %s", what); return false; }
    char text[64];
    int n = 0;
    int c;
    for (c = getc(r->file); c != EOF && isFloatChar(c) && n < (int)sizeof text - 1; c = getc(r->file))
        text[n++] = (char)c;
    if (c != EOF) ungetc(c, r->file);
    text[n] = 0;
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (n == 0 || end != text + n || !std::isfinite(v) || std::fabs(v) > 3.0e38) {
        fail(r, "%s is not a number", what);
        return false;
    }
    *out = (float)v;
    return true;
}

// The binary samples start right after the line end that closes the last
// text field: blanks, an optional CR, then one LF. White space beyond that
// LF is already sample data.
static void readLineEnd(ElevReader* r, const char* what) {
    if (failed(r)) return;
    int c;
    do c = getc(r->file);
    while (c == ' ' || c == '\t');
    if (c == '\r') c = getc(r->file);
    if (c != '\n') fail(r, "no line end before %s", what);
}

// The end word of a tile, any length, and the white space after it. A file
// that ends where the end word should be has lost nothing.
static void skipEndWord(ElevReader* r) {
    if (failed(r)) return;
    int c = skipSpace(r);
    while (c != EOF && !isspace(c)) c = getc(r->file);
    skipSpace(r);
}

// Three lines: x, y and a dropped value; the kind and two dropped numbers;
// the extra value. A corner beyond +-90 / +-180 is metric and is turned
// into latitude and longitude; otherwise a box corner is taken as latitude
// and longitude whatever its kind says, and a tile corner keeps its kind.
static void readCorner(ElevReader* r, DtedCorner* corner, bool isBox, const char* what) {
    float x = 0, y = 0, dropped = 0;
    int kind = 0, d1 = 0, d2 = 0;
    readFloat(r, &x, what);
    readFloat(r, &y, what);
    readFloat(r, &dropped, what);
    readInt(r, &kind, what);
    readInt(r, &d1, what);
    readInt(r, &d2, what);
    readFloat(r, &corner->extra, what);
    if (failed(r)) return;
    const float z = corner->pos.z;
    Position_set(&corner->pos, x, y, z, kind);
    if (std::fabs(x) > 90.0f || std::fabs(y) > 180.0f) Position_toLatLon(&corner->pos);
    else if (isBox) corner->pos.kind = PositionLatLon;
}

// The head line: the ramp count and, when present, the version.
static void readHead(ElevReader* r, int* rampLines, int* version) {
    char line[100];
    int n = 0;
    int c;
    for (c = getc(r->file); c != EOF && c != '\n'; c = getc(r->file))
        if (n < (int)sizeof line - 1) line[n++] = (char)c;
    line[n] = 0;
    const char* first = Util_tokenAt(1, line);
    const char* second = Util_tokenAt(2, line);
    *rampLines = first ? atoi(first) : 0;
    *version = second ? atoi(second) : -1;
}

// Ramp lines: height, red, green, blue. The first ten fill the ramp; a
// shorter ramp is completed from the built-in one.
static void readRamp(ElevReader* r, ElevFile* f, int lines) {
    for (int i = 0; i < kDtedRampSize; i++) f->ramp[i] = kBuiltinRamp[i];
    for (int i = 0; i < lines && !failed(r); i++) {
        int h = 0, red = 0, green = 0, blue = 0;
        readInt(r, &h, "a ramp height");
        readInt(r, &red, "a ramp colour");
        readInt(r, &green, "a ramp colour");
        readInt(r, &blue, "a ramp colour");
        if (failed(r) || i >= kDtedRampSize) continue;
        if (h <= 0) red = green = blue = 0;
        f->ramp[i] = {(uint8_t)red, (uint8_t)green, (uint8_t)blue, Num_toShort(h), 1.0f};
    }
}

// Above 30000 a binary height is a depth written with an offset of 32768.
static int16_t binaryHeight(uint16_t bits) {
    const int16_t v = (int16_t)bits;
    return v > 30000 ? (int16_t)(v - 32768) : v;
}

// Column after column, `rows` values each. With no memory for the samples
// (samples null) the values are read and dropped, so the next tile is found.
// Bytes per binary sample; 0 for text.
static int sampleBytes(int version) { return version <= 100 ? 0 : (version <= 102 ? 2 : 4); }

// A text sample takes at least one byte, a binary one its size: a count the
// rest of the file cannot hold is refused before anything is allocated.
static bool samplesFit(ElevReader* r, const ElevationTile* t, int version, int tileIndex) {
    const long long n = (long long)t->columns * t->rows;
    const int bytes = sampleBytes(version);
    if ((bytes ? n * bytes : n) <= remaining(r)) return true;
    fail(r, "tile %d announces %lld samples, more than the file holds", tileIndex + 1, n);
    return false;
}

static void readSamples(ElevReader* r, ElevationTile* t, int version, int tileIndex) {
    const long long n = (long long)t->columns * t->rows;
    const int bytes = sampleBytes(version);
    if (bytes == 0) {
        for (long long k = 0; k < n && !failed(r); k++) {
            int v = 0;
            if (!readInt(r, &v, "a sample")) return;
            const long long i = k / t->rows, j = k % t->rows;
            if (t->samples) t->samples[i + (long long)t->columns * j] = Num_toShort(v);
        }
        return;
    }
    uint8_t* column = (uint8_t*)malloc((size_t)t->rows * bytes);
    if (!column) { fail(r, "no memory for a column of tile %d", tileIndex + 1); return; }
    for (long long i = 0; i < t->columns; i++) {
        if (fread(column, (size_t)bytes, (size_t)t->rows, r->file) != (size_t)t->rows) {
            fail(r, "the file ends inside the samples of tile %d", tileIndex + 1);
            break;
        }
        if (!t->samples) continue;
        for (long long j = 0; j < t->rows; j++) {
            const uint8_t* b = column + j * bytes;
            t->samples[i + (long long)t->columns * j] = binaryHeight((uint16_t)(b[0] | (b[1] << 8)));
        }
    }
    free(column);
}

static void freeTile(ElevationTile* t) {
    if (!t) return;
    free(t->samples);
    free(t);
}

static void readTile(ElevReader* r, ElevationTile* t, int version, int index) {
    readInt(r, &t->empty, "a tile head");
    readInt(r, &t->columns, "a tile head");
    readInt(r, &t->rows, "a tile head");
    readInt(r, &t->headValue1, "a tile head");
    readInt(r, &t->headValue2, "a tile head");
    if (failed(r)) return;
    if (t->empty != 0) {
        t->columns = t->rows = 0;
        return;
    }
    if (t->columns < 0 || t->rows < 0) {
        fail(r, "tile %d has %d columns and %d rows", index + 1, t->columns, t->rows);
        return;
    }
    readFloat(r, &t->headReal1, "a tile head");
    readFloat(r, &t->headReal2, "a tile head");
    if (failed(r)) return;
    snprintf(t->name, sizeof t->name, "%s", Util_readWord(r->file));
    Position_clear(&t->cornerA.pos);
    Position_clear(&t->cornerC.pos);
    readCorner(r, &t->cornerA, false, "a tile corner");
    readCorner(r, &t->cornerC, false, "a tile corner");
    if (version >= 104) {
        Position_clear(&t->cornerB.pos);
        Position_clear(&t->cornerD.pos);
        readCorner(r, &t->cornerB, false, "a tile corner");
        readCorner(r, &t->cornerD, false, "a tile corner");
    } else {
        t->cornerB = t->cornerA;
        t->cornerB.pos.x = t->cornerC.pos.x;
        t->cornerD = t->cornerA;
        t->cornerD.pos.y = t->cornerC.pos.y;
    }
    if (failed(r)) return;
    t->metricA = t->cornerA.pos;
    t->metricC = t->cornerC.pos;
    Position_toMetric(&t->metricA);
    Position_toMetric(&t->metricC);
    const long long n = (long long)t->columns * t->rows;
    if (n > 0 && version > 100) readLineEnd(r, "the samples");
    if (n > 0 && !failed(r) && samplesFit(r, t, version, index)) {
        t->samples = (int16_t*)malloc((size_t)n * sizeof(int16_t));
        readSamples(r, t, version, index);
        if (!t->samples) {
            Log_printf("DtedDb_load: no memory for the %lld samples of tile %d; tile left empty\n", n, index + 1);
            t->columns = t->rows = 0;
        }
    }
    skipEndWord(r);
    if (!failed(r)) DtedDb_despike(t);
}

static void freeParsed(ElevFile* f) {
    for (int i = 0; i < f->tileCount; i++) freeTile(f->tiles[i]);
    free(f->tiles);
    f->tiles = nullptr;
    f->tileCount = 0;
}

// The whole file into f; false (f freed, r->error set) when it does not parse.
static bool parseFile(ElevReader* r, ElevFile* f) {
    int rampLines = 0, count = 0;
    readHead(r, &rampLines, &f->version);
    readRamp(r, f, rampLines);
    readInt(r, &count, "the tile count");
    if (!failed(r) && (count < 0 || (long long)count * kMinTileRecordBytes > remaining(r)))
        fail(r, "tile count %d does not fit the file", count);
    Position_clear(&f->corner1.pos);
    Position_clear(&f->corner2.pos);
    readCorner(r, &f->corner1, true, "the box");
    readCorner(r, &f->corner2, true, "the box");
    if (failed(r)) return false;
    f->tiles = (ElevationTile**)calloc((size_t)(count > 0 ? count : 1), sizeof(ElevationTile*));
    if (!f->tiles) fail(r, "no memory for %d tiles", count);
    for (int i = 0; i < count && !failed(r); i++) {
        ElevationTile* t = (ElevationTile*)calloc(1, sizeof(ElevationTile));
        if (!t) { fail(r, "no memory for tile %d", i + 1); break; }
        f->tiles[f->tileCount++] = t;
        readTile(r, t, f->version, i);
    }
    if (failed(r)) freeParsed(f);
    return !failed(r);
}

static void freeTiles() {
    for (int i = 0; i < s_dted.tileCount; i++) freeTile(s_dted.tiles[i]);
    free(s_dted.tiles);
    s_dted.tiles = nullptr;
    s_dted.tileCount = 0;
}

// The file as named, in the data root's elevation folder, or in the
// current directory.
static FILE* openElevation(const char* file) {
    if (!file || !*file) return nullptr;
    FILE* f = Plat_open(file, "rb");
    const char* dir = getenv("TERUX_DIR");
    if (!f && dir) f = Plat_open((std::string(dir) + "/data/elev/" + file).c_str(), "rb");
    if (!f) f = Plat_open((std::string("./") + file).c_str(), "rb");
    return f;
}

int DtedDb_load(const char* file) {
    FILE* fp = openElevation(file);
    if (!fp) {
        Log_printf("Cannot load Dted/Dem: %s\n", file ? file : "");
        return 0;
    }
    ElevReader r{fp, Plat_streamSize(fp), {0}};
    ElevFile parsed{};
    const bool ok = parseFile(&r, &parsed);
    fclose(fp);
    if (!ok) {
        Log_printf("DtedDb_load: %s: %s; the terrain is left as it was\n", file, r.error);
        return 0;
    }
    // The new terrain replaces the old one only now that it is whole.
    DtedDb_allocCells();
    freeTiles();
    s_dted.tiles = parsed.tiles;
    s_dted.tileCount = parsed.tileCount;
    memcpy(s_dted.ramp, parsed.ramp, sizeof s_dted.ramp);
    s_dted.rampCount = kDtedRampSize;
    s_dted.corner1 = parsed.corner1;
    s_dted.corner2 = parsed.corner2;
    const float centreLat = (s_dted.corner1.pos.x + s_dted.corner2.pos.x) / 2.0f;
    const float centreLon = (s_dted.corner1.pos.y + s_dted.corner2.pos.y) / 2.0f;
    Position_toMetric(&s_dted.corner1.pos);
    Position_toMetric(&s_dted.corner2.pos);
    // The view spans the box's east-west extent; the radar stands 5 m above its centre.
    const float extentKm = std::fabs(s_dted.corner2.pos.x - s_dted.corner1.pos.x) / 2000.0f;
    Radar_setRanges(extentKm, extentKm);
    Radar_setCoordinates(centreLat, centreLon, 5.0f, PositionLatLon);
    DtedDb_setMinMax();
    DtedDb_spreadRamp(s_dted.corner1.pos.z, s_dted.corner2.pos.z);
    request(2);
    return s_dted.tileCount;
}

// A pit more than 20 m below both neighbours of its column is a spike of
// the survey: it takes their mean. The upper neighbour is already mended.
void DtedDb_despike(ElevationTile* t) {
    if (!t || !t->samples || t->rows <= 2) return;
    const long long cols = t->columns;
    for (long long i = 0; i < cols; i++) {
        for (long long j = 1; j < t->rows - 1; j++) {
            const int up = t->samples[i + cols * (j - 1)];
            const int c = t->samples[i + cols * j];
            const int down = t->samples[i + cols * (j + 1)];
            if (c < up && c < down && up - c > 20 && down - c > 20)
                t->samples[i + cols * j] = (int16_t)((up + down) / 2);
        }
    }
}

// ---- Commands

void DtedDb_display(int on) { s_dted.displayed = on; }

// A mode change frees every line-of-sight list and forgets which degrees
// were done, so each degree is judged again in the new mode.
void DtedDb_setMode(int mode) {
    s_dted.mode = mode;
    for (int k = 0; k < kDtedCells; k++) {
        s_dted.cells[k].processed = 0;
        VisibleCell& v = s_dted.visible[k];
        free(v.points);
        v.points = nullptr;
        v.count = v.capacity = 0;
        v.done = 0;
    }
}

void DtedDb_setMinMax() {
    for (int t = 0; t < s_dted.tileCount; t++) {
        const ElevationTile* tile = s_dted.tiles[t];
        if (!tile->samples) continue;
        const long long n = (long long)tile->columns * tile->rows;
        for (long long k = 0; k < n; k++) {
            const float h = tile->samples[k];
            if (h < s_dted.corner1.pos.z) s_dted.corner1.pos.z = h;
            if (h > s_dted.corner2.pos.z) s_dted.corner2.pos.z = h;
        }
    }
}

void DtedDb_setAccuracy(int a) { s_dted.accuracy = (float)a; }

void DtedDb_process(int on) {
    s_dted.processEchoes = on;
    if (on == 0) DBank_clearXEchoes();
    else request(1);
}

void DtedDb_freeMem() {
    freeTiles();
    s_dted.rampCount = 0;
    DtedDb_freeCells();
    DBank_clearXEchoes();
}

void DtedDb_rebuildAll() { request(2); }
void DtedDb_requestReprojection() { request(1); }

void DtedDb_setLosAccuracy(float a) {
    if (!std::isfinite(a)) return;
    s_dted.losAccuracy = Num_clamp(a, 1.0f, 10.0f);
    DtedDb_resetVisibleCells();
    request(1);
}

void DtedDb_setContrast(float c) {
    if (std::isfinite(c)) s_dted.contrast = Num_clamp(c, 0.0f, 2.0f);
}

void DtedDb_setDecay(float d) {
    if (std::isfinite(d)) s_dted.decayStep = d;
}

void DtedDb_setColorize(int on) {
    s_dted.colorize = on;
    DtedDb_recolor();
}

void DtedDb_newTurn() { s_dted.turnFlag = Wiper_turnFlag(); }

void DtedDb_lightAll() {
    for (TerrainCell& c : s_dted.cells) c.brightness = s_dted.contrast;
}

void DtedDb_radarMoved(float distanceM) {
    DtedDb_projectTiles();
    if (distanceM > 0.0f) request(2);
}

void DtedDb_init() {
    s_dted.displayed = 1;
    s_dted.processEchoes = 1;
    s_dted.currentDegree = 0;
    s_dted.turnFlag = 0;
    for (int k = 0; k < kDtedCells; k++) {
        s_dted.cells[k].degree = (uint16_t)k;
        s_dted.cells[k].azimuth = (float)(k * kPi / 180.0);
        s_dted.visible[k].degree = (uint16_t)k;
        s_dted.visible[k].azimuth = (float)(k * kPi / 180.0);
    }
    s_dted.originSnapshot = g_radarView.origin;
    DtedDb_allocCells();
    s_dted.decayStep = 0.008f;
    s_dted.contrast = 0.75f;
    DtedDb_setMode(2);
    DtedDb_setColorize(0);
    DtedDb_setLosAccuracy(5.0f);
    s_dted.accuracy = 1.0f;
    s_dted.rebuildRequest = 1;
}

// ---- Cells

// Tables grow in steps of 50 points, by half their size once they are
// large, so a dense degree does not copy its table hundreds of times.
static int grownCapacity(int capacity) {
    int add = capacity / 2;
    add = add < kCellStep ? kCellStep : add - add % kCellStep;
    const int next = capacity + add;
    return next > kCellCapacityMax ? kCellCapacityMax : next;
}

template <typename T> static bool growTable(T** points, uint16_t* capacity) {
    const int next = grownCapacity(*capacity);
    if (next <= *capacity) return false;
    T* grown = (T*)realloc(*points, (size_t)next * sizeof(T));
    if (!grown) return false;
    memset(grown + *capacity, 0, (size_t)(next - *capacity) * sizeof(T));
    *points = grown;
    *capacity = (uint16_t)next;
    return true;
}

void DtedDb_freeCells() {
    free(s_dted.scratch);
    s_dted.scratch = nullptr;
    s_dted.scratchCapacity = 0;
    for (int k = 0; k < kDtedCells; k++) {
        TerrainCell& c = s_dted.cells[k];
        free(c.points);
        c.points = nullptr;
        c.count = c.capacity = 0;
        VisibleCell& v = s_dted.visible[k];
        free(v.points);
        v.points = nullptr;
        v.count = v.capacity = 0;
    }
}

void DtedDb_resetVisibleCells() {
    for (int k = 0; k < kDtedCells; k++) {
        s_dted.visible[k].degree = (uint16_t)k;
        s_dted.visible[k].done = 0;
    }
}

void DtedDb_resetCells() {
    for (int k = 0; k < kDtedCells; k++) {
        s_dted.cells[k].degree = (uint16_t)k;
        s_dted.cells[k].count = 0;
        s_dted.cells[k].sorted = 0;
    }
    DtedDb_resetVisibleCells();
}

// A cell without memory stays empty; the build then skips its points.
void DtedDb_allocCells() {
    DtedDb_freeCells();
    for (TerrainCell& c : s_dted.cells) {
        c.points = (TerrainPoint*)calloc(kCellStep, sizeof(TerrainPoint));
        c.capacity = c.points ? kCellStep : 0;
        c.brightness = 0.0f;
    }
    DtedDb_resetCells();
    request(1);
}

// ---- Projection and build

// The screen position of a metric point as the view placed it when the
// radar stood at the snapshot.
static void projectFromSnapshot(const Position* p, float* sx, float* sy) {
    Position shifted = *p;
    shifted.x += g_radarView.origin.x - s_dted.originSnapshot.x;
    shifted.y += g_radarView.origin.y - s_dted.originSnapshot.y;
    Radar_worldToScreen(&shifted, sx, sy);
}

void DtedDb_projectTiles() {
    for (int t = 0; t < s_dted.tileCount; t++) {
        ElevationTile* tile = s_dted.tiles[t];
        float cx = 0, cy = 0;
        projectFromSnapshot(&tile->metricA, &tile->screenX, &tile->screenY);
        projectFromSnapshot(&tile->metricC, &cx, &cy);
        tile->stepX = tile->columns > 0 ? (cx - tile->screenX) / (float)tile->columns : 0.0f;
        tile->stepY = tile->rows > 0 ? (cy - tile->screenY) / (float)tile->rows : 0.0f;
        tile->centreX = g_radarView.centreX;
        tile->centreY = g_radarView.centreY;
        tile->radarAltitude = g_radarView.origin.z;
    }
    request(1);
}

int DtedDb_isOutside(int x, int y, int size, float range) {
    switch (g_runtime.radarMode) {
    case 2:
        if (CRing_isOn()) return CRing_isOutside(x, y, size);
        if (ARing_isOn()) return ARing_isOutside(x, y, size);
        return Draw_isOutOfView(x, y, size);
    case 1: return Draw_isOutOfView(x, y, size);
    case 4: return range / 1000.0f > g_radarView.scale ? 1 : 0;
    default: return 0;
    }
}

// One spot per column on screen at most: a finer grid is sampled every
// g-th column and row, and g grows until the tile's spots fit the budget.
int DtedDb_strideOf(const ElevationTile* tile, int64_t* stride, float* spot) {
    const float step = tile->stepX;
    if (!std::isfinite(step) || step <= 0.0f || !std::isfinite(tile->stepY)) return 0;
    const double g0 = step >= 1.0f ? 1.0 : 2.0 / step + 0.5;
    int64_t g = g0 >= 1e12 ? (int64_t)1e12 : (int64_t)g0;
    if (g < 1) g = 1;
    const uint64_t limit = ((kTileBudgetMiB + 1) * (1ull << 20) - 1) / kPointBytes;
    const uint64_t cols = tile->columns > 0 ? (uint64_t)tile->columns : 0;
    const uint64_t rows = tile->rows > 0 ? (uint64_t)tile->rows : 0;
    while ((rows / (uint64_t)g) * (cols / (uint64_t)g) > limit) g++;
    *stride = g;
    *spot = step < 5.0f ? 5.0f : step;
    return 1;
}

static int degreeOfBearing(float bearing) {
    int k = Num_toInt(bearing * 180.0 / kPi);
    if (k < 0) k += 360;
    return Num_clamp(k, 0, kDtedCells - 1);
}

static TerrainPoint* nextRecord(TerrainCell* c) {
    if (c->count > kDtedMaxPointsPerCell - 1) return nullptr;
    if (c->count >= c->capacity && !growTable(&c->points, &c->capacity)) return nullptr;
    return &c->points[c->count];
}

// One sample at screen (J, M): its spot, its place seen from the radar, its
// colour. False when it is not to be shown.
static bool fillPoint(const ElevationTile* tile, int h, float J, float M, float spot, float W,
                      TerrainPoint* out, int* degree) {
    const int mode = g_runtime.radarMode;
    const float Q = (float)Geom_distance(tile->centreX, tile->centreY, J, M);
    const float U = std::min(spot * (Q + W) / W, 255.0f);
    if (mode != 4 && DtedDb_isOutside(Num_toInt(J), Num_toInt(M), Num_toInt(U), 0.0f)) return false;
    if ((mode == 1 || mode == 2) && spot > Q) return false;
    Position ground;
    Radar_screenToWorld(J, M, &ground);
    const float bearing = Position_bearing(&g_radarView.origin, &ground);
    float range = Position_distance(&g_radarView.origin, &ground);
    if (!(range > 0.0f)) range = 1.0f;
    if (mode == 4 && DtedDb_isOutside(0, 0, 0, range)) return false;
    if (range / 10.0f > 65535.0f) return false;
    const uint16_t q = Num_toUShort(Q);
    out->red = DtedDb_redOf(tile, h, q);
    out->green = DtedDb_greenOf(tile, h, q);
    out->blue = DtedDb_blueOf(tile, h, q);
    out->size = (uint8_t)U;
    out->hidden = 0;
    out->height = (int16_t)h;
    out->bearing = Num_toShort(bearing * 100.0);
    out->elevation = Num_toShort(std::atan((h - tile->radarAltitude) / range) * 100.0);
    out->range = Num_toUShort(range / 10.0f);
    out->ppiX = Num_toShort(J - U / 2);
    out->ppiY = Num_toShort(M - U / 2);
    out->bX = Num_toShort(BMode_azimuthToX(bearing) - U / 2);
    out->bY = Num_toShort(BMode_rangeToY(range / 1000.0f) - U / 2);
    *degree = degreeOfBearing(bearing);
    return true;
}

static void reprojectLists(bool terrainToo);

void DtedDb_buildTile(ElevationTile* tile) {
    int64_t g = 1;
    float spot = 5.0f;
    const float W = (float)g_radarView.viewWidth;
    if (!tile || !tile->samples || W <= 0.0f || !DtedDb_strideOf(tile, &g, &spot)) return;
    const int64_t cols = tile->columns;
    for (int64_t i = 0; i < cols; i += g) {
        const float J = tile->screenX + (float)i * tile->stepX;
        for (int64_t j = 0; j < tile->rows; j += g) {
            const float M = tile->screenY + (float)j * tile->stepY;
            TerrainPoint p;
            int k = 0;
            if (!fillPoint(tile, tile->samples[i + cols * j], J, M, spot, W, &p, &k)) continue;
            TerrainCell& cell = s_dted.cells[k];
            TerrainPoint* slot = nextRecord(&cell);
            if (!slot) continue;
            *slot = p;
            cell.count += 1;
            cell.sorted = 0;
            cell.processed = 0;
        }
    }
}

// The build places each spot with the view's own transform, the one the
// re-projection uses too, so only the line-of-sight lists kept from before
// (until the sweep renews them) are placed again.
void DtedDb_rebuild() {
    if (s_dted.tileCount == 0) return;
    DtedDb_resetCells();
    s_dted.originSnapshot = g_radarView.origin;
    DtedDb_projectTiles();
    for (int t = 0; t < s_dted.tileCount; t++) DtedDb_buildTile(s_dted.tiles[t]);
    reprojectLists(false);
}

// A spot's screen places from its stored bearing and range: the PPI
// projection is relative to the PPI centre, the B-scope's absolute.
template <typename P> static void placeAgain(P* p) {
    const float bearing = p->bearing / 100.0f;
    const float rangeKm = p->range / 100.0f;
    const int half = p->size / 2;
    float x = 0, y = 0;
    PPIMode_polarToScreen(bearing, rangeKm, &x, &y);
    p->ppiX = Num_toShort(x - half + g_radarView.centreX);
    p->ppiY = Num_toShort(y - half + g_radarView.centreY);
    p->bX = Num_toShort(BMode_azimuthToX(bearing) - half);
    p->bY = Num_toShort(BMode_rangeToY(rangeKm) - half);
    p->hidden = (int8_t)DtedDb_isOutside(p->ppiX, p->ppiY, p->size, p->range * 10.0f);
}

static void reprojectLists(bool terrainToo) {
    s_dted.originSnapshot = g_radarView.origin;
    for (int k = 0; k < kDtedCells; k++) {
        TerrainCell& c = s_dted.cells[k];
        if (terrainToo)
            for (int i = 0; i < c.count; i++) placeAgain(&c.points[i]);
        VisibleCell& v = s_dted.visible[k];
        for (int i = 0; i < v.count; i++) placeAgain(&v.points[i]);
    }
}

void DtedDb_reproject() {
    if (s_dted.tileCount == 0) return;
    reprojectLists(true);
}

// ---- Sweep and line of sight

// Whole degrees 0..359; an angle just below 0 (rounding of a beam at
// north) is still degree 0, anything further below counts from 360.
int DtedDb_degreeOf(float angle) {
    if (!std::isfinite(angle)) return 0;
    double a = angle;
    if (a < -0.000001) a += kTwoPi;
    if (a < -0.000001 || a >= kTwoPi) a = Num_wrapTwoPi(a);
    return Num_clamp(Num_toInt(a * 180.0 / kPi), 0, kDtedCells - 1);
}

float DtedDb_losTolerance() {
    const double px = (double)g_radarView.radius * g_radarView.zoom;
    if (!(px > 0)) return 0.0f;
    return (float)(g_radarView.scale * s_dted.losAccuracy / px * 1000.0);
}


static uint8_t intensityAt(uint16_t range10) {
    const double m = range10 * 10.0;
    const double R = g_radarView.range * 1000.0;
    if (m <= R) return 255;
    return (uint8_t)Num_toInt(255.0 * (R / m) * (R / m));
}

// In range order, a spot is seen when it starts a new range step (beyond
// the tolerance from the last spot seen) or rises above what that spot
// hides; sea (height 0 or less) is never listed.
static void buildLineOfSight(const TerrainCell& c, VisibleCell* v) {
    const float tol = DtedDb_losTolerance();
    v->count = 0;
    if (!v->points) {
        v->points = (VisiblePoint*)calloc(kCellStep, sizeof(VisiblePoint));
        v->capacity = v->points ? kCellStep : 0;
    }
    int lastRange = -1;
    int threshold = -9999;
    for (int i = 0; i < c.count; i++) {
        const TerrainPoint& p = c.points[i];
        if (p.height <= 0) continue;
        if (!(std::fabs((float)(p.range - lastRange)) > tol || p.height > threshold)) continue;
        if (v->count >= v->capacity && !growTable(&v->points, &v->capacity)) break;
        VisiblePoint& out = v->points[v->count++];
        out = VisiblePoint{p.red, p.green, p.blue, p.size, 0, intensityAt(p.range), p.bearing,
                           p.range, p.ppiX, p.ppiY, p.bX, p.bY};
        threshold = Num_toInt(2.0f * tol + p.height);
        lastRange = p.range;
    }
    v->done = 1;
}

// Nearest first, in two passes over the bytes of the 16-bit range; a
// degree holds thousands of spots, and this is most of the line-of-sight
// work. Without scratch memory the comparison sort does it.
static void sortByRange(TerrainCell* c) {
    if (c->count > s_dted.scratchCapacity) {
        TerrainPoint* grown = (TerrainPoint*)realloc(s_dted.scratch, (size_t)c->capacity * sizeof(TerrainPoint));
        if (grown) {
            s_dted.scratch = grown;
            s_dted.scratchCapacity = c->capacity;
        }
    }
    if (c->count > s_dted.scratchCapacity) {
        std::sort(c->points, c->points + c->count,
                  [](const TerrainPoint& a, const TerrainPoint& b) { return a.range < b.range; });
        return;
    }
    TerrainPoint* from = c->points;
    TerrainPoint* to = s_dted.scratch;
    for (int shift = 0; shift < 16; shift += 8) {
        int start[257] = {0};
        for (int i = 0; i < c->count; i++) start[((from[i].range >> shift) & 0xFF) + 1] += 1;
        for (int b = 0; b < 256; b++) start[b + 1] += start[b];
        for (int i = 0; i < c->count; i++) to[start[(from[i].range >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
}

void DtedDb_processCell(int degree) {
    if (degree < 0 || degree >= kDtedCells) return;
    TerrainCell& c = s_dted.cells[degree];
    if (s_dted.mode == 1 && c.count > 0 && !c.sorted) {
        sortByRange(&c);
        c.sorted = 1;
    }
    if (s_dted.mode == 2) {
        if (c.processed) return;
        for (int i = 0; i < c.count; i++) c.points[i].hidden = 0;
        c.processed = 1;
        return;
    }
    if (s_dted.mode == 1 && !s_dted.visible[degree].done) buildLineOfSight(c, &s_dted.visible[degree]);
}

static void lightDegree(int d) {
    s_dted.cells[d].brightness = 1.0f;
    DtedDb_processCell(d);
}

// Lights from `from` one degree at a time toward `to` by the shorter way
// round, `to` itself not included.
static void lightToward(int from, int to) {
    int step = ((to - from) % 360 + 360) % 360;   // 0..359 degrees upward
    const int dir = step <= 180 ? 1 : -1;
    if (dir < 0) step = 360 - step;
    for (int d = from; step > 0; step--, d = (d + dir + 360) % 360) lightDegree(d);
}

void DtedDb_update(float beamAngle) {
    const int a = DtedDb_degreeOf(beamAngle);
    if (s_dted.tileCount == 0 || s_dted.mode == 0) return;
    if (s_dted.rebuildRequest == 2) DtedDb_rebuild();
    else if (s_dted.rebuildRequest == 1) DtedDb_reproject();
    s_dted.rebuildRequest = 0;
    int& cur = s_dted.currentDegree;
    cur = Num_clamp(cur, 0, kDtedCells - 1);
    if (s_dted.turnFlag != 0) {
        double start = 0, end = 0;
        Wiper_sectorLimits(&start, &end);
        const double limit = Wiper_beamOffset() + (s_dted.turnFlag == 1 ? end : start);
        lightToward(cur, DtedDb_degreeOf((float)limit));
        cur = a;
        s_dted.turnFlag = 0;
    } else if (std::abs(cur - a) < 180) {
        lightToward(cur, a);
        cur = a;
    } else if (a < cur) {
        for (int d = cur; d < kDtedCells; d++) lightDegree(d);
        cur = 0;
    } else {
        for (int d = cur; d >= 0; d--) lightDegree(d);
        cur = kDtedCells - 1;
    }
}

void DtedDb_decay() {
    for (TerrainCell& c : s_dted.cells) {
        if (c.brightness > kDrawFloor) c.brightness -= s_dted.decayStep;
        else c.brightness = 0.0f;
    }
}

// ---- Drawing

// Points of one size go in one primitive; a new size ends it.
struct PointBatch {
    int size;   // point size of the open primitive; 0 when none is open
};

static void batchPoint(PointBatch* b, int size, int x, int y, int r, int g, int bl, float f) {
    if (size != b->size) {
        if (b->size) glEnd();
        glPointSize((float)size);
        glBegin(GL_POINTS);
        b->size = size;
    }
    glColor3ub((GLubyte)Num_clamp(Num_toInt(r * f), 0, 255), (GLubyte)Num_clamp(Num_toInt(g * f), 0, 255),
               (GLubyte)Num_clamp(Num_toInt(bl * f), 0, 255));
    glVertex2i(x, y);
}

static void drawCell(int k, float contrast) {
    const TerrainCell& c = s_dted.cells[k];
    const int mode = g_runtime.radarMode;
    const float f = std::min(contrast * c.brightness, 1.0f);
    const int W = g_radarView.viewWidth > 0 ? g_radarView.viewWidth : 1;
    const int s = c.count / W + 1;
    if (c.brightness < kDrawFloor) return;
    if ((mode == 1 || mode == 2) && !Wiper_inSector(c.azimuth)) return;
    if (mode != 1 && mode != 2 && mode != 4) return;
    const bool b = (mode == 4);
    PointBatch batch{0};
    if (s_dted.mode == 1) {
        const VisibleCell& v = s_dted.visible[k];
        for (int i = 0; i < v.count; i += s) {
            const VisiblePoint& p = v.points[i];
            if (p.hidden || p.size == 0) continue;
            batchPoint(&batch, p.size, b ? p.bX : p.ppiX, b ? p.bY : p.ppiY, p.red, p.green, p.blue,
                       f * p.intensity / 255.0f);
        }
    } else if (s_dted.mode == 2) {
        for (int i = 0; i < c.count; i += s) {
            const TerrainPoint& p = c.points[i];
            if (p.hidden) continue;
            batchPoint(&batch, p.size, b ? p.bX : p.ppiX, b ? p.bY : p.ppiY, p.red, p.green, p.blue, f);
        }
    }
    if (batch.size) glEnd();
}

void DtedDb_draw() {
    if (!s_dted.displayed || s_dted.mode == 0) return;
    for (int k = 0; k < kDtedCells; k++) drawCell(k, s_dted.contrast);
    glPointSize(1.0f);
}

// ---- Read-outs

int DtedDb_tileCount() { return s_dted.tileCount; }
const ElevationTile* DtedDb_tile(int i) {
    return (i >= 0 && i < s_dted.tileCount) ? s_dted.tiles[i] : nullptr;
}
int DtedDb_rampCount() { return s_dted.rampCount; }
const ElevationRampEntry* DtedDb_rampEntry(int i) {
    return (i >= 0 && i < kDtedRampSize) ? &s_dted.ramp[i] : nullptr;
}
const TerrainCell* DtedDb_cell(int d) { return (d >= 0 && d < kDtedCells) ? &s_dted.cells[d] : nullptr; }
const VisibleCell* DtedDb_visibleCell(int d) {
    return (d >= 0 && d < kDtedCells) ? &s_dted.visible[d] : nullptr;
}
const DtedCorner* DtedDb_corner(int which) {
    return which == 1 ? &s_dted.corner1 : (which == 2 ? &s_dted.corner2 : nullptr);
}
int   DtedDb_mode() { return s_dted.mode; }
int   DtedDb_isDisplayed() { return s_dted.displayed; }
int   DtedDb_colorize() { return s_dted.colorize; }
int   DtedDb_processEchoes() { return s_dted.processEchoes; }
int   DtedDb_rebuildRequest() { return s_dted.rebuildRequest; }
int   DtedDb_currentDegree() { return s_dted.currentDegree; }
float DtedDb_contrast() { return s_dted.contrast; }
float DtedDb_decayStep() { return s_dted.decayStep; }
float DtedDb_accuracy() { return s_dted.accuracy; }
float DtedDb_losAccuracy() { return s_dted.losAccuracy; }
