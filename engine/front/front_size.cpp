// front_size.cpp -- TERUX_WINSIZE as width "x" height for the GLUT and the
// width-by-height front ends. No state.

#include "front_size.h"

#include "util.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// atoi's reading (leading blanks, a sign, digits; 0 without digits), but
// saturated instead of undefined beyond an int.
static int leadingInt(const char* text) {
    if (!text) return 0;
    const long v = strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

FrontSize FrontSize_parse(const char* text) {
    if (!text) return FrontSize{0, 0};
    char sizeText[kFrontSizeTextChars + 1];
    snprintf(sizeText, sizeof sizeText, "%s", text);
    if (!strchr(sizeText, 'x')) {
        const int n = leadingInt(sizeText);
        return FrontSize{n, n};
    }
    const int width = leadingInt(Str_beforeLast('x', sizeText));
    const int height = leadingInt(Str_afterLast('x', sizeText));
    return FrontSize{width, height};
}

// Saturated, so that INT_MIN less a frame cannot wrap.
static int lessFrame(int side, int frame) { return side < INT_MIN + frame ? INT_MIN : side - frame; }

FrontSize FrontSize_client(FrontSize outer) {
    return FrontSize{lessFrame(outer.width, kFrontFrameWidth), lessFrame(outer.height, kFrontFrameHeight)};
}

static bool usable(FrontSize client) {
    return client.width > 0 && client.height > 0 && client.width <= kFrontMaxSide &&
           client.height <= kFrontMaxSide;
}

FrontSize FrontSize_clientFromEnv(const char* fallbackText) {
    const FrontSize fallback = FrontSize_client(FrontSize_parse(fallbackText));
    const char* text = getenv("TERUX_WINSIZE");
    if (!text) return fallback;
    const FrontSize client = FrontSize_client(FrontSize_parse(text));
    if (usable(client)) return client;
    fprintf(stderr, "terux: TERUX_WINSIZE \"%s\" leaves a window of %d x %d pixels; using %s\n", text,
            client.width, client.height, fallbackText);
    return fallback;
}
