// fuzz_common.cpp -- the scratch folder, the private engine and the input file.
#include "fuzz_common.h"

#include "log.h"
#include "radar.h"
#include "runtime.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

constexpr int kMaxInputFiles = 8;   // names a target writes its input under

struct FuzzInputFile {
    std::string name;   // the name under the scratch folder
    int fd;             // the memory file the name links to
};

struct FuzzCommonState {
    std::string dir;                          // the scratch folder; empty until FuzzCommon_init
    FuzzInputFile files[kMaxInputFiles];      // input files made so far
    int fileCount;
};

static FuzzCommonState s_fuzz;

static int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

static void removeScratch() {
    if (!s_fuzz.dir.empty()) nftw(s_fuzz.dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const std::string& FuzzCommon_init() {
    if (!s_fuzz.dir.empty()) return s_fuzz.dir;
    char templ[] = "/tmp/terux_fuzz.XXXXXX";
    if (!mkdtemp(templ)) abort();
    s_fuzz.dir = templ;
    mkdir((s_fuzz.dir + "/Data").c_str(), 0700);
    mkdir((s_fuzz.dir + "/Data/RawData").c_str(), 0700);
    atexit(removeScratch);
    setenv("TERUX_DIR", s_fuzz.dir.c_str(), 1);
    setenv("TRX_BANK_SHMKEY", "0", 1);
    setenv("TRX_CTRL_SHMKEY", "0", 1);
    Log_open("/dev/null");
    Runtime_initTiming();
    return s_fuzz.dir;
}

// The input lives in a memory file behind a link of the wanted name:
// rewriting a disk file for every run spends most of the run waiting on
// the file system's truncation.
static int inputFile(const char* name) {
    for (int i = 0; i < s_fuzz.fileCount; i++)
        if (s_fuzz.files[i].name == name) return s_fuzz.files[i].fd;
    if (s_fuzz.fileCount >= kMaxInputFiles) abort();
    const int fd = memfd_create(name, 0);
    if (fd < 0) abort();
    const std::string link = s_fuzz.dir + "/" + name;
    if (symlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link.c_str()) != 0) abort();
    s_fuzz.files[s_fuzz.fileCount++] = FuzzInputFile{name, fd};
    return fd;
}

std::string FuzzCommon_writeFile(const char* name, const uint8_t* data, size_t size) {
    FuzzCommon_init();
    const int fd = inputFile(name);
    if (ftruncate(fd, 0) != 0) abort();
    if (size && pwrite(fd, data, size, 0) != (ssize_t)size) abort();
    return s_fuzz.dir + "/" + name;
}

std::string FuzzCommon_text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void FuzzCommon_setView(int radarMode) {
    g_radarView.viewWidth = 500;
    g_radarView.viewHeight = 500;
    g_radarView.radius = 500;
    g_radarView.zoom = 1.0f;
    g_radarView.range = 200.0f;
    g_radarView.scale = 100.0f;
    g_radarView.rangeRatio = 2.0f;
    g_radarView.centreX = 0.0f;
    g_radarView.centreY = 0.0f;
    g_radarView.coordType = 1;
    Position_clear(&g_radarView.origin);
    g_runtime.radarMode = radarMode;
}
