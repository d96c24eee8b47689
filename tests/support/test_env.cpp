#include "test_env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#ifndef TERUX_BIN_DIR
#define TERUX_BIN_DIR "."
#endif

static int s_counter;

int TestEnv_uniqueKey() {
    s_counter++;
    return 0x50000000 | ((int)(getpid() & 0xFFFFF) << 8) | (s_counter & 0xFF);
}

int TestEnv_uniquePort() {
    s_counter++;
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
    if (d) {
        static std::string* dirs[64];
        static int count;
        if (count < 64) dirs[count++] = new std::string(dir);
        static bool registered;
        if (!registered) {
            registered = true;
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
