// log.cpp -- the engine log file.
#include "log.h"

#include <cstdarg>
#include <cstdio>

struct LogState {
    FILE* file;            // null while closed
    int   failureShown;    // 1 once a failed open has been said on the terminal
};

static LogState s_log;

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
    if (s_log.file) fclose(s_log.file);
    s_log.file = nullptr;
}

bool Log_isOpen() { return s_log.file != nullptr; }

void Log_printf(const char* fmt, ...) {
    if (!s_log.file) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(s_log.file, fmt, ap);
    va_end(ap);
    fflush(s_log.file);
}
