// fuzz_coastdb.cpp -- the ".cst" coastline reader, then the projection of
// what it kept in the PPI and the B-scope.
#include "coastdb.h"
#include "fuzz_common.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (CoastDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("coast.cst", data, size);
    FuzzCommon_setView(1);
    if (CoastDb_load(path.c_str())) {
        std::vector<int> points;
        for (int mode : {1, 2}) {
            FuzzCommon_setView(mode);
            CoastDb_rebuild();
            for (int i = 0; i < CoastDb_polylineCount(); i++) CoastDb_drawnPoints(CoastDb_polyline(i), &points);
        }
    }
    CoastDb_freeMem();
    return 0;
}
