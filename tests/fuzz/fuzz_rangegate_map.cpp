// fuzz_rangegate_map.cpp -- the range-gate map reader (load kind 0), then
// the drawables built from what it kept.
#include "fuzz_common.h"
#include "rangegatedb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (RangeGateDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("RadarMap_fuzz", data, size);
    FuzzCommon_setView(1);
    if (RangeGateDb_load(path.c_str(), 0)) RangeGateDb_rebuild();
    RangeGateDb_freeMem();
    return 0;
}
