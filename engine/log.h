// log.h -- the engine log "fout.txt" in the data root.
//
// Opened for writing by the runtime at start and closed at shutdown; a write
// while it is not open is dropped. Every line is flushed at once, so a crash
// or a kill leaves the log complete up to its last line. Bytes outside
// printable ASCII are written as \xNN (a line's final newline excepted), and
// a line that a place writes again is counted instead of written: "<line>
// ... repeated N times" follows every 5 s, when the place writes another
// line, and at close.
#pragma once

bool Log_open(const char* path);   // "w"; false when it cannot be opened
void Log_close();
bool Log_isOpen();
void Log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes the counts that are due; the runtime calls it once a frame so that
// a count shows also when its place falls silent.
void Log_tick();
