// fuzz_version_reply.cpp -- the control panel's judgement of the version
// server's reply: any bytes a server (or whoever answers in its place) may
// send back.
#include "fuzz_common.h"
#include "terux_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MainForm_judgeVersionReply(FuzzCommon_text(data, size));
    return 0;
}
