// log.cpp -- the engine log file.
//
// Every line passes through two guards before it reaches the file. Bytes
// outside printable ASCII (a name or a record from another program may hold
// anything) are written as \xNN, so no sender can forge a line or a
// terminal control; only the line's own final newline stays. And a line
// that comes again from the same place (its format) is written once and
// then counted: the count is written as "<line> ... repeated N times" every
// kLogRepeatSeconds, when that place writes another line, and at close, so a
// flood of bad input costs a few lines a second and loses nothing a reader
// needs. State: s_log.

#include "log.h"

#include "plat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

constexpr int    kLogLineMax = 1024;        // longer lines are cut; no message comes near
constexpr int    kLogPlaces = 16;           // places counted at once; the stalest gives way
constexpr double kLogRepeatSeconds = 5.0;   // how often a running count is written

// One place that wrote a line, and how often that line came again since.
struct LogPlace {
    const char* fmt;                  // the format of the call; null marks a free row
    char        line[kLogLineMax];    // its last line as written, escaped, newline included
    int         repeats;              // times it came again and was not written
    double      countSince;           // clock seconds when the count last started
    long long   lastUse;              // order of last use, for giving the row away
};

struct LogState {
    FILE*     file;                   // null while closed
    int       failureShown;           // 1 once a failed open has been said on the terminal
    LogPlace  places[kLogPlaces];
    long long uses;                   // lines offered so far
};

static LogState s_log;

static double nowSeconds() {
    const int64_t f = g_platClock.frequency ? g_platClock.frequency() : 0;
    return f > 0 ? (double)g_platClock.counter() / (double)f : 0.0;
}

static void writeRaw(const char* text) {
    fputs(text, s_log.file);
    fflush(s_log.file);
}

// The count of a place's line, its newline moved after the count.
static void writeCount(LogPlace& p) {
    if (p.repeats <= 0) return;
    char line[kLogLineMax + 48];
    size_t n = strnlen(p.line, kLogLineMax);
    if (n > 0 && p.line[n - 1] == '\n') n--;
    snprintf(line, sizeof line, "%.*s ... repeated %d times\n", (int)n, p.line, p.repeats);
    writeRaw(line);
    p.repeats = 0;
}

static void writeDueCounts(double now, bool all) {
    for (LogPlace& p : s_log.places) {
        if (!p.fmt || p.repeats == 0) continue;
        if (!all && now - p.countSince < kLogRepeatSeconds) continue;
        writeCount(p);
        p.countSince = now;
    }
}

// Printable ASCII as it is; any other byte as \xNN, except a newline that
// ends the text.
static void escape(const char* in, char* out, size_t outSize) {
    static const char kHex[] = "0123456789ABCDEF";
    size_t o = 0;
    for (size_t i = 0; in[i] && o + 5 < outSize; i++) {
        const unsigned char c = (unsigned char)in[i];
        if ((c >= 0x20 && c < 0x7F) || (c == '\n' && in[i + 1] == '\0')) {
            out[o++] = (char)c;
        } else {
            out[o++] = '\\';
            out[o++] = 'x';
            out[o++] = kHex[c >> 4];
            out[o++] = kHex[c & 15];
        }
    }
    out[o] = '\0';
}

static LogPlace* placeOf(const char* fmt) {
    LogPlace* stalest = &s_log.places[0];
    for (LogPlace& p : s_log.places) {
        if (p.fmt == fmt) return &p;
        if (!p.fmt || (stalest->fmt && p.lastUse < stalest->lastUse)) stalest = &p;
    }
    writeCount(*stalest);
    *stalest = LogPlace{};
    stalest->fmt = fmt;
    return stalest;
}

bool Log_open(const char* path) {
    if (s_log.file) return true;
    s_log.file = path ? fopen(path, "w") : nullptr;
    if (!s_log.file && !s_log.failureShown) {
        fprintf(stderr, "Cannot open the log \"%s\"; running without it\n", path ? path : "");
        s_log.failureShown = 1;
    }
    return s_log.file != nullptr;
}

void Log_close() {
    if (s_log.file) {
        writeDueCounts(0.0, true);
        fclose(s_log.file);
    }
    s_log.file = nullptr;
    for (LogPlace& p : s_log.places) p = LogPlace{};
}

bool Log_isOpen() { return s_log.file != nullptr; }

void Log_tick() {
    if (s_log.file) writeDueCounts(nowSeconds(), false);
}

void Log_printf(const char* fmt, ...) {
    if (!s_log.file || !fmt) return;
    char text[kLogLineMax];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    char line[kLogLineMax];
    escape(text, line, sizeof line);

    const double now = nowSeconds();
    LogPlace* p = placeOf(fmt);
    p->lastUse = ++s_log.uses;
    if (strcmp(p->line, line) == 0) {
        if (p->repeats++ == 0) p->countSince = now;
    } else {
        writeCount(*p);
        snprintf(p->line, sizeof p->line, "%s", line);
        p->countSince = now;
        writeRaw(line);
    }
    writeDueCounts(now, false);
}
