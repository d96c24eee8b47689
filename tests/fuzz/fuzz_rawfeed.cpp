// fuzz_rawfeed.cpp -- the scenes' raw-data file (rawfeed's recorded sweep):
// the block scan, the load of the samples, and every azimuth's line filled
// into a bank's video area of the program's own.
#include "fuzz_common.h"
#include "rawfeed.h"
#include "records.h"

#include <cstdio>
#include <cstring>

static DBankSegment s_fuzzBank;   // the video area lines are filled into

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = fopen("/dev/null", "w");
    const std::string path = FuzzCommon_writeFile("DB-SP-CS1.nxraw", data, size);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return 0;
    RawSweep sweep;
    memset(&sweep, 0, sizeof sweep);
    if (RawFile_scan(f, path.c_str(), nullptr, &sweep, quiet) && RawFile_load(f, path.c_str(), &sweep, quiet)) {
        for (int a = 0; a < kRawAzimuths; a++) RawSweep_fillLine(&sweep, a, &s_fuzzBank.header, quiet);
    }
    RawSweep_free(&sweep);
    fclose(f);
    return 0;
}
