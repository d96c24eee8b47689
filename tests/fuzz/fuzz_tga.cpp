// fuzz_tga.cpp -- the echo sprite loader on any file. There is no GL
// context: the upload calls go to the dispatcher's no-op entries, so only
// the header checks and the pixel reads are exercised.
#include "fuzz_common.h"
#include "tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzCommon_writeFile("sprite.tga", data, size);
    Tga_load(path.c_str(), 7);
    return 0;
}
