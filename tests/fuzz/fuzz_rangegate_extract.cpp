// fuzz_rangegate_extract.cpp -- the range-gate extract reader (load kinds 1 and 2),
// then a target placed from what it kept.
#include "fuzz_common.h"
#include "rangegatedb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (RangeGateDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("T72.30.dot", data, size);
    FuzzCommon_setView(1);
    // The same extract as an aspect, then as that aspect's shadow, then a
    // target placed with it so its drawable is built.
    if (RangeGateDb_load(path.c_str(), 1)) {
        RangeGateDb_load(path.c_str(), 2);
        RangeGateDb_placeTarget(1, "T72", 0.5f, 2.0f, 1.0f);
        RangeGateDb_rebuild();
    }
    RangeGateDb_freeMem();
    return 0;
}
