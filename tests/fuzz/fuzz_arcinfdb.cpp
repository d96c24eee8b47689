// fuzz_arcinfdb.cpp -- the ".geo" ArcInfo reader, then the projection and
// the line walk of every layer it kept.
#include "arcinfdb.h"
#include "fuzz_common.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (ArcInfDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("map.geo", data, size);
    FuzzCommon_setView(1);
    if (ArcInfDb_load(path.c_str())) {
        for (int mode : {1, 2}) {
            FuzzCommon_setView(mode);
            ArcInfDb_rebuild();
        }
    }
    ArcInfDb_freeMem();
    return 0;
}
