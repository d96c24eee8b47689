// rawfeed.cpp -- the raw-data replay.
//
// Start: the raw file is scanned (every block checked, test.db written),
// loaded, and the bank cleared. Replay: each sweep first halves the display
// scale, then hands over 360 lines, one per azimuth, each as soon as the
// engine has taken the one before. The file is hostile until the scan has
// checked it; the sweep in memory lives in Rawfeed_run.
//
// Sections: the raw file, lines, the replay.

#include "rawfeed.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_fs.h"
#include "rcontrol.h"
#include "senders.h"

constexpr float kPi = 3.14159265358979323846f;
constexpr int kLoadPauseMs = 3000;    // the "loading" line stays readable
constexpr int kFailPauseMs = 5000;    // as does a fatal message
constexpr int kLinePollMs = 10;       // the engine takes one line per frame
constexpr int kLineStamp = 1;

// ---- The raw file

struct BlockHead {
    unsigned azimuth;
    unsigned cells;
    unsigned rows;
};

static unsigned le16(const unsigned char* b) { return (unsigned)b[0] | ((unsigned)b[1] << 8); }

static bool readHead(FILE* file, BlockHead* head) {
    unsigned char b[kRawBlockHead];
    if (fread(b, 1, sizeof b, file) != sizeof b) return false;
    head->azimuth = le16(b);
    head->cells = le16(b + 2);
    head->rows = le16(b + 4);
    return true;
}

static bool badBlock(FILE* out, const char* path, int block, const char* what) {
    fprintf(out, "Bad raw data file %s: block %d: %s\n", path, block + 1, what);
    fflush(out);
    return false;
}

// The head of block k against the blocks before it; null when it is good.
static const char* headFault(const BlockHead& h, unsigned firstCells, const bool* seen, char* text, size_t size) {
    if (h.azimuth >= (unsigned)kRawAzimuths) {
        snprintf(text, size, "azimuth %u is not below %d", h.azimuth, kRawAzimuths);
    } else if (seen[h.azimuth]) {
        snprintf(text, size, "azimuth %u occurs twice", h.azimuth);
    } else if (h.cells != firstCells) {
        snprintf(text, size, "%u cells where the first block has %u", h.cells, firstCells);
    } else if (h.rows > (unsigned)kRawMaxRows) {
        snprintf(text, size, "%u rows, more than %d", h.rows, kRawMaxRows);
    } else {
        return nullptr;
    }
    return text;
}

static void putLe16(unsigned char* b, unsigned v) {
    b[0] = (unsigned char)(v & 0xFF);
    b[1] = (unsigned char)((v >> 8) & 0xFF);
}

// test.db: the rows of each block in file order, then the largest.
static void writeRowFile(const char* rowFile, const unsigned* rows, unsigned maxRows, FILE* out) {
    if (!rowFile) return;
    unsigned char words[2 * (kRawAzimuths + 1)];
    for (int k = 0; k < kRawAzimuths; k++) putLe16(words + 2 * k, rows[k]);
    putLe16(words + 2 * kRawAzimuths, maxRows);
    FILE* f = Plat_open(rowFile, "wb");
    const bool written = f && fwrite(words, 1, sizeof words, f) == sizeof words;
    if (f && fclose(f) != 0) f = nullptr;
    if (!written || !f) fprintf(out, "Warning: cannot write %s, the replay goes on\n", rowFile);
}

bool RawFile_scan(FILE* file, const char* path, const char* rowFile, RawSweep* sweep, FILE* out) {
    const long long size = Plat_streamSize(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) return badBlock(out, path, 0, "the file cannot be read");
    bool seen[kRawAzimuths] = {};
    unsigned rows[kRawAzimuths] = {};
    unsigned firstCells = 0, maxRows = 0;
    long long offset = 0;
    char text[96];
    for (int k = 0; k < kRawAzimuths; k++) {
        BlockHead h;
        if (!readHead(file, &h)) return badBlock(out, path, k, "cut short in its head");
        if (k == 0) firstCells = h.cells;
        const char* fault = headFault(h, firstCells, seen, text, sizeof text);
        if (fault) return badBlock(out, path, k, fault);
        offset += kRawBlockHead + (long long)h.rows * h.cells;
        if (offset > size || fseek(file, (long)offset, SEEK_SET) != 0)
            return badBlock(out, path, k, "cut short in its samples");
        seen[h.azimuth] = true;
        rows[k] = h.rows;
        if (h.rows > maxRows) maxRows = h.rows;
    }
    fseek(file, 0, SEEK_SET);
    writeRowFile(rowFile, rows, maxRows, out);
    sweep->cells = (int)firstCells;
    sweep->maxRows = (int)maxRows;
    return true;
}

bool RawFile_load(FILE* file, const char* path, RawSweep* sweep, FILE* out) {
    const size_t rowBytes = (size_t)sweep->cells;
    const size_t azimuthBytes = (size_t)sweep->maxRows * rowBytes;
    const size_t total = (size_t)kRawAzimuths * azimuthBytes;
    sweep->samples = (uint8_t*)calloc(total ? total : 1, 1);
    if (!sweep->samples) {
        fprintf(out, "Not enough memory for the %zu samples of %s\n", total, path);
        return false;
    }
    memset(sweep->rowCount, 0, sizeof sweep->rowCount);
    if (fseek(file, 0, SEEK_SET) != 0) return badBlock(out, path, 0, "the file cannot be read");
    // The scan checked every block; a block that no longer agrees means the
    // file changed since, and is refused the same way.
    for (int k = 0; k < kRawAzimuths; k++) {
        BlockHead h;
        if (!readHead(file, &h)) return badBlock(out, path, k, "cut short in its head");
        if (h.azimuth >= (unsigned)kRawAzimuths || h.cells != (unsigned)sweep->cells ||
            h.rows > (unsigned)sweep->maxRows)
            return badBlock(out, path, k, "changed while it was read");
        const size_t bytes = (size_t)h.rows * rowBytes;
        if (fread(sweep->samples + h.azimuth * azimuthBytes, 1, bytes, file) != bytes)
            return badBlock(out, path, k, "cut short in its samples");
        sweep->rowCount[h.azimuth] = (uint8_t)h.rows;
    }
    return true;
}

void RawSweep_free(RawSweep* sweep) {
    free(sweep->samples);
    sweep->samples = nullptr;
}

// ---- Lines

int RawSweep_fillLine(const RawSweep* sweep, int a, DBankHeader* bank, FILE* out) {
    VideoSample* video = DBank_videoArea(bank);
    const unsigned rows = sweep->rowCount[a];
    const size_t cells = (size_t)sweep->cells;
    const uint8_t* base = sweep->samples + (size_t)a * sweep->maxRows * cells;
    int count = 0;
    for (size_t c = 0; rows != 0 && c < cells; c++) {
        unsigned sum = 0;
        for (unsigned r = 0; r < rows; r++) sum += base[r * cells + c];
        const unsigned mean = sum / rows;
        if (mean <= (unsigned)kRawMeanThreshold) continue;
        if (count >= kDBankMaxVideo) {
            fprintf(out, "Not enough space to store recho!\n");
            continue;
        }
        video[count].range = (float)c;
        video[count].amplitude = (float)mean;
        count++;
    }
    return count;
}

// ---- The replay

// The data root's raw file; empty when TERUX_DIR is unset.
static std::string rawPath() {
    const char* root = getenv("TERUX_DIR");
    if (!root) return std::string();
    return Plat_resolvePath((std::string(root) + "\\" + kRawFile).c_str());
}

// Opens, scans and loads the raw file; false after the message.
static bool loadSweep(const ClientEnv& env, RawSweep* sweep) {
    const std::string path = rawPath();
    fprintf(env.out, "loading <%s>...", path.empty() ? kRawFile : path.c_str());
    fflush(env.out);
    env.sleepMs(kLoadPauseMs);
    FILE* file = path.empty() ? nullptr : Plat_open(path.c_str(), "rb");
    if (!file) {
        fprintf(env.out, "Cannot find raw data file: %s\n", path.empty() ? kRawFile : path.c_str());
        if (path.empty()) fprintf(env.out, "TERUX_DIR is not set.\n");
        fflush(env.out);
        env.sleepMs(kFailPauseMs);
        return false;
    }
    fprintf(env.out, "done !\n");
    const bool ok = RawFile_scan(file, path.c_str(), kRawRowFile, sweep, env.out) &&
                    RawFile_load(file, path.c_str(), sweep, env.out);
    fclose(file);
    fflush(env.out);
    return ok;
}

// Polls until the engine has taken the last line; false once the scene's
// waitLimit is spent.
static bool waitForEngine(const ClientEnv& env, DBankHeader* bank, int* polls) {
    while (DBank_loadWord(&bank->videoLineReady) != 0) {
        if (!ClientEnv_mayWait(env, polls)) return false;
        env.sleepMs(kLinePollMs);
    }
    return true;
}

// One line: the samples, then the ready word, then the sweep angle that
// the engine's beam follows.
static void sendLine(const ClientEnv& env, const RawSweep* sweep, int a, DBankHeader* bank) {
    fprintf(env.out, "%d\n", a);
    fflush(env.out);   // the progress shows line by line also through a pipe
    const float azimuth = (float)a * kPi / 180.0f;
    bank->videoCount = 0;
    bank->videoAzimuth = azimuth;
    bank->videoCount = RawSweep_fillLine(sweep, a, bank, env.out);
    DBank_commitVideoLine(bank, kLineStamp);
    DBank_setExternalSweepAngle(bank, azimuth);
}

// The zoom factor of the next sweep: halved down to 1/32, then 1/2 again.
static float nextFactor(float f) { return f < 0.04f ? 0.5f : f * 0.5f; }

int Rawfeed_run(const ClientEnv& env) {
    RawSweep sweep = {};
    if (!loadSweep(env, &sweep)) {
        RawSweep_free(&sweep);
        return -1;
    }
    DBankHeader* bank = DBank_openFromEnv();
    RControl_openDefault();
    DBank_setClearRequest(bank, kDBankClearAll);
    if (!bank) {
        RawSweep_free(&sweep);
        const int rc = ClientEnv_fail(env, kClientNoBank);
        env.sleepMs(kFailPauseMs);
        return rc;
    }

    const int lines = ClientEnv_batchCount(env, 0);
    int sent = 0, polls = 0;
    float factor = 0.5f;
    bool go = true;
    while (go && (lines <= 0 || sent < lines)) {
        factor = nextFactor(factor);
        send_Radar_changeScale(factor);
        for (int a = 0; a < kRawAzimuths && go; a++) {
            go = (lines <= 0 || sent < lines) && waitForEngine(env, bank, &polls);
            if (go) sendLine(env, &sweep, a, bank);
            if (lines > 0) sent++;   // counted only against a limit: no end otherwise
        }
        if (go) DBank_storeShort(&bank->turnDone, 1);
    }
    fflush(env.out);
    RawSweep_free(&sweep);
    return 0;
}
