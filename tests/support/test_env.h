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

#include <sys/types.h>
#include <vector>

// Starts a built program with extra environment entries ("NAME=value");
// its stdout and stderr go to `logPath` when given. Returns the pid.
pid_t TestEnv_spawn(const std::string& program, const std::vector<std::string>& env,
                    const std::vector<std::string>& args = {}, const std::string& logPath = "");
// Waits up to timeoutMs for the process to end: its exit code, 128 + signal
// when killed, or -1 when it is still running (it is then killed).
int TestEnv_waitExit(pid_t pid, int timeoutMs);
// Polls `pred` every 10 ms for up to timeoutMs; true when it held.
bool TestEnv_waitFor(bool (*pred)(void*), void* ctx, int timeoutMs);
// The key as the hexadecimal text the *_SHMKEY variables take.
std::string TestEnv_hexKey(int key);
