// scene_child.cpp -- see scene_child.h.
#include "scene_child.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "rcontrol.h"
#include "shm.h"
#include "test_env.h"

static int s_sleeps[8192];
static int s_sleepCount;

static void recordingSleep(int ms) {
    // Sleeps beyond the array's 8192 entries still take place but are not recorded.
    if (s_sleepCount < (int)(sizeof s_sleeps / sizeof s_sleeps[0])) s_sleeps[s_sleepCount++] = ms;
    usleep(200);
}

static int runInChild(const SceneRun& r) {
    // Exit codes 100 to 102 mean that the folder, the console file or the sleeps file failed. The
    // folder change comes first because both files are opened by relative name.
    if (chdir(r.dir.c_str()) != 0) return 100;
    setenv("TRX_BANK_SHMKEY", TestEnv_hexKey(r.bankKey).c_str(), 1);
    setenv("TRX_CTRL_SHMKEY", TestEnv_hexKey(r.ctrlKey).c_str(), 1);
    if (r.setDataRoot) setenv("TERUX_DIR", r.dataRoot.c_str(), 1);
    else unsetenv("TERUX_DIR");
    FILE* out = fopen("console.txt", "w");
    if (!out) return 101;
    s_sleepCount = 0;
    ClientEnv env = ClientEnv_default();
    env.sleepMs = recordingSleep;
    env.out = out;
    env.batchLimit = r.batchLimit;
    env.waitLimit = r.waitLimit;
    env.port = r.port;
    const int rc = r.scene(env);
    // The ring this child may have created goes with it, as it would at a
    // normal program end (the child leaves by _exit).
    if (RControl_header()) Shm_detach(RControl_header());
    // The child leaves by _exit, which flushes no stdio buffers, so both files must be closed here
    // or their text would be lost.
    fclose(out);
    FILE* sleeps = fopen("sleeps.txt", "w");
    if (!sleeps) return 102;
    for (int i = 0; i < s_sleepCount; i++) fprintf(sleeps, i ? " %d" : "%d", s_sleeps[i]);
    fclose(sleeps);
    return rc & 0xFF;
}

pid_t SceneChild_start(const SceneRun& run) {
    // Text still buffered in the parent would be copied by the fork and could be printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    // _exit skips the atexit handlers inherited from the parent, among them the one that removes
    // the scratch folders the test is still using.
    if (pid == 0) _exit(runInChild(run));
    return pid;
}

std::string SceneChild_console(const SceneRun& run) { return TestEnv_readFile(run.dir + "/console.txt"); }
std::string SceneChild_sleeps(const SceneRun& run) { return TestEnv_readFile(run.dir + "/sleeps.txt"); }

std::string SceneChild_repeat(const char* item, int times) {
    std::string s;
    for (int i = 0; i < times; i++) s += (i ? " " : "") + std::string(item);
    return s;
}

std::vector<std::string> SceneChild_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // A final line end adds no empty entry, but blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}
