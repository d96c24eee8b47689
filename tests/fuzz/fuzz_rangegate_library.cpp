// fuzz_rangegate_library.cpp -- the range-gate library reader (load kind 3), then
// the drawables built from what it kept.
#include "fuzz_common.h"
#include "rangegatedb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (RangeGateDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("fuzz.rglib", data, size);
    FuzzCommon_setView(1);
    if (RangeGateDb_load(path.c_str(), 3)) {
        const RangeGateLibraryEntry* e = RangeGateDb_libraryEntry(0);
        if (e) RangeGateDb_placeTarget(1, e->name, 0.5f, 2.0f, 1.0f);
        RangeGateDb_rebuild();
    }
    RangeGateDb_freeMem();
    return 0;
}
