/*
 * Gives tests keys, ports and scratch folders meant not to clash between processes, and starts and
 * reaps child programs. Keys and ports mix the process id with one shared counter. A pid from
 * TestEnv_spawn goes to TestEnv_waitExit, which collects the exit code or kills the program at the
 * timeout. Timeouts add up 10 ms naps instead of reading a clock, so the real wait can be longer.
 */
#include "test_env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstring>

#ifndef TERUX_BIN_DIR
#define TERUX_BIN_DIR "."
#endif

static int s_counter;

int TestEnv_uniqueKey() {
    s_counter++;
    // The process id fills bits 8 to 27 and the counter the low byte: pid 0x1234 with count 1
    // gives 0x50123401. The low byte comes round again after 256 counts.
    return 0x50000000 | ((int)(getpid() & 0xFFFFF) << 8) | (s_counter & 0xFF);
}

int TestEnv_uniquePort() {
    s_counter++;
    // The result lies in 20000 to 59999: pid 1000 with count 1 gives 7131, so port 27131.
    return 20000 + (int)((getpid() * 7 + s_counter * 131) % 40000);
}

static void removeTree(const std::string& dir) {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) {}
}

std::string TestEnv_scratchDir() {
    char tmpl[] = "/tmp/terux_test_XXXXXX";
    const char* d = mkdtemp(tmpl);
    std::string dir = d ? d : "/tmp";
    // When mkdtemp fails the caller gets /tmp itself, which must not be put on the list for
    // removal.
    if (d) {
        static std::string* dirs[64];
        static int count;
        if (count < 64) dirs[count++] = new std::string(dir);
        static bool registered;
        if (!registered) {
            registered = true;
            // Runs once at normal exit for the whole list. A forked child has to leave by _exit,
            // or it would delete folders its parent still uses.
            atexit([] {
                for (int i = 0; i < count; i++) removeTree(*dirs[i]);
            });
        }
    }
    return dir;
}

std::string TestEnv_program(const char* name) {
    return std::string(TERUX_BIN_DIR) + "/" + name;
}

std::string TestEnv_readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>

pid_t TestEnv_spawn(const std::string& program, const std::vector<std::string>& env,
                    const std::vector<std::string>& args, const std::string& logPath) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // putenv keeps the pointer it is given, so each entry gets a copy that is not freed.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    if (!logPath.empty()) {
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
    }
    std::vector<char*> argv;
    argv.push_back(strdup(program.c_str()));
    for (const std::string& a : args) argv.push_back(strdup(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached just when execv fails; 127 is also what a shell returns for a command it cannot
    // find.
    _exit(127);
}

static void sleepMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

int TestEnv_waitExit(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        // The child is checked before the time, so a timeout of 0 still collects one that has
        // already ended and kills one that has not.
        if (waited >= timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        sleepMs(10);
    }
}

bool TestEnv_waitFor(bool (*pred)(void*), void* ctx, int timeoutMs) {
    // Both ends count: a timeout of 20 calls pred at 0, 10 and 20 ms.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (pred(ctx)) return true;
        sleepMs(10);
    }
    return false;
}

std::string TestEnv_hexKey(int key) {
    char buf[16];
    snprintf(buf, sizeof buf, "%08X", (unsigned)key);
    return buf;
}
