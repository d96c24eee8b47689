// log.h -- the engine log "fout.txt" in the data root.
//
// Opened for writing by the runtime at start and closed at shutdown; a write
// while it is not open is dropped. Every line is flushed at once, so a crash
// or a kill leaves the log complete up to its last line.
#pragma once

bool Log_open(const char* path);   // "w"; false when it cannot be opened
void Log_close();
bool Log_isOpen();
void Log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
