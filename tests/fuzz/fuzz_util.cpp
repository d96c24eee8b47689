// fuzz_util.cpp -- the number and word readers every layer file goes
// through: the decimal scanner and line skipper on the text, the token and
// field walkers, and the stream readers (words, ints, reals) on the same
// bytes as a file. The first byte chooses the separator and the field.
#include "fuzz_common.h"
#include "util.h"

#include <cstdio>

static void scanNumbers(const char* text, char sep) {
    const char* p = text;
    for (int i = 0; i < 4096 && *p; i++) {
        float v = 0;
        int error = 0;
        const char* next = Util_parseNumber(p, sep, &v, &error);
        if (error || next == p) next = Util_skipLines(p, 1);
        if (next == p) break;
        p = next;
    }
}

static void walkTokens(const char* text, int n, char sep) {
    const char* rest = text;
    for (int i = 0; i < 4096 && rest && *rest; i++) {
        const char* before = rest;
        if (!Util_nextToken(rest, &rest) || rest == before) break;
    }
    Util_tokenAt(n, text);
    Util_field(text, n, sep);
    int count = 0;
    Util_split(text, sep, &count);
    Util_countOccurrences(text, "\t");
    char word[32];
    int atEnd = 0;
    Util_copyToken(text, word, sizeof word, &atEnd);
}

static void readStream(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return;
    for (int i = 0; i < 4096 && !feof(f); i++) {
        int n = 0;
        float x = 0;
        switch (i % 3) {
        case 0: Util_readInt(f, &n); break;
        case 1: Util_readFloat(f, &x); break;
        default: Util_readWord(f); break;
        }
    }
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    if (size < 1) return 0;
    static const char kSeps[] = {'\t', ' ', ',', ';', '.', '\n', '-', 'e'};
    const char sep = kSeps[data[0] % sizeof kSeps];
    const int n = (int)(data[0] >> 3) - 2;
    const std::string text = FuzzCommon_text(data + 1, size - 1);
    scanNumbers(text.c_str(), sep);
    walkTokens(text.c_str(), n, sep);
    readStream(data + 1, size - 1);
    return 0;
}
