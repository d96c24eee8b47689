// fuzz_dteddb.cpp -- the ".elev" elevation reader (text and binary forms),
// then the raster built from the tiles it kept.
#include "dteddb.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (DtedDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("terrain.elev", data, size);
    FuzzCommon_setView(1);
    if (DtedDb_load(path.c_str())) {
        DtedDb_projectTiles();
        DtedDb_rebuild();
    }
    DtedDb_freeMem();
    return 0;
}
