// fuzz_bank.cpp -- the echo bank as a feeder may leave it: the input is
// laid over the bank's header (counts, stamps, ready words, sweep and
// clear requests) and then over the echo, x-echo and raw video areas, and
// the engine's import of echoes, x-echoes and a video line runs on it. The
// bank is the engine's private one; the video line is drawn nowhere.
#include "dbank.h"
#include "fuzz_common.h"
#include "records.h"
#include "video.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (DBank_init(), RawVideo_init(), true);
    (void)once;
    DBankSegment* bank = DBank_segment(DBank_header());
    if (!bank) return 0;
    FuzzCommon_setView(1);
    DBank_clearAll();   // each input files into empty bins
    memset(&bank->header, 0, sizeof bank->header);
    const size_t head = size < sizeof bank->header ? size : sizeof bank->header;
    memcpy(&bank->header, data, head);
    // The rest in three equal parts, each from the start of its area.
    const size_t part = (size - head) / 3;
    const uint8_t* rest = data + head;
    memcpy(bank->echoes, rest, part < sizeof bank->echoes ? part : sizeof bank->echoes);
    memcpy(bank->xEchoes, rest + part, part < sizeof bank->xEchoes ? part : sizeof bank->xEchoes);
    memcpy(bank->video, rest + 2 * part, part < sizeof bank->video ? part : sizeof bank->video);
    DBank_import();
    RawVideo_import(0.0f);
    return 0;
}
