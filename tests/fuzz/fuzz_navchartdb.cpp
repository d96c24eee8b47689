// fuzz_navchartdb.cpp -- the ".nav" chart reader, then the class links and
// the projection of every chart it kept.
#include "fuzz_common.h"
#include "navchartdb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (NavChartDb_init(), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("chart.nav", data, size);
    FuzzCommon_setView(1);
    if (NavChartDb_load(path.c_str())) {
        FuzzCommon_setView(2);
        NavChartDb_rebuild();
    }
    NavChartDb_freeMem();
    return 0;
}
