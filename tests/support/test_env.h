// test_env.h -- keys, ports and folders of a test's own, so tests that run
// at the same time never share a segment, a port or a log.
#pragma once
#include <string>

// A segment key no other running test uses (derived from the pid and a counter).
int TestEnv_uniqueKey();
// A UDP port in 20000..59999 unlikely to collide with another test process.
int TestEnv_uniquePort();
// A fresh empty directory under /tmp, removed at process exit.
std::string TestEnv_scratchDir();
// Path of a program built by the project (e.g. "terux", "shm_table_feed").
std::string TestEnv_program(const char* name);
// Reads a whole file; empty when it cannot be read.
std::string TestEnv_readFile(const std::string& path);
