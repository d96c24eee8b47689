// fuzz_replay.cpp -- the cockpit's replay file ("fdtest.txt"): every line
// read three a frame, parsed and filed into the cockpit's sector lists,
// with the sweep moving so that expiry runs over what was filed.
#include "fuzz_common.h"
#include "pe_dbank.h"

#include <cstdlib>

// The cockpit keeps its replay open to the end of the program; a path that
// does not open closes it, so the leak check at exit sees nothing of ours.
static void closeReplay() {
    pe::DBank_setReplayPath("/nonexistent/fdtest.txt");
    pe::DBank_open();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (pe::DBank_setKey(0), atexit(closeReplay), true);
    (void)once;
    const std::string path = FuzzCommon_writeFile("fdtest.txt", data, size);
    pe::DBank_setReplayPath(path.c_str());
    pe::DBank_open();
    // A frame takes three lines; every byte could end a line.
    const int frames = (int)(size / 3) + 2;
    for (int i = 0; i < frames; i++) pe::DBank_update(-3.2f + 0.05f * (float)(i % 130));
    pe::DBank_showXEchos(0);
    pe::DBank_showXEchos(1);
    return 0;
}
