#include "engine_process.h"

#include "shm.h"
#include "test_env.h"

#include <csignal>
#include <ctime>
#include <sys/wait.h>

static void napMs(int ms) {
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

std::vector<std::string> EngineProcess::clientEnv() const {
    return {"TERUX_DIR=" + dir, "TRX_CTRL_SHMKEY=" + TestEnv_hexKey(ringKey),
            "TRX_BANK_SHMKEY=" + TestEnv_hexKey(bankKey), "TERUX_PORT=" + std::to_string(port)};
}

bool EngineProcess::start(const std::vector<std::string>& extraEnv, const char* program) {
    if (dir.empty()) dir = TestEnv_scratchDir();
    if (!ringKey) ringKey = TestEnv_uniqueKey();
    if (!bankKey) bankKey = TestEnv_uniqueKey();
    if (!port) port = TestEnv_uniquePort();
    std::vector<std::string> env = clientEnv();
    env.push_back("TERUX_WINSIZE=" + std::to_string(size));
    if (ownDisplay) {
        // A screen a little larger than the window, which opens at (0, 0).
        if (server.pid <= 0 && !XHelp_startServer(&server, size + 32, size + 32, dir + "/xvfb.txt"))
            return false;
        env.push_back("DISPLAY=" + server.name);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    pid = TestEnv_spawn(TestEnv_program(program), env, {}, dir + "/console.txt");
    // The engine creates the ring; attach as a client once it is running.
    for (int waited = 0; waited < 15000; waited += 20) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        if (!ring) ring = RControl_connect(ringKey, RControlClient);
        if (ring && __atomic_load_n(&ring->engineRunning, __ATOMIC_ACQUIRE) == 1) return true;
        napMs(20);
    }
    return false;
}

int EngineProcess::waitExit(int timeoutMs) {
    if (pid <= 0) return -1;
    const int code = TestEnv_waitExit(pid, timeoutMs);
    pid = -1;
    return code;
}

int EngineProcess::stop(int timeoutMs) {
    if (ring) __atomic_store_n(&ring->engineRunning, 0, __ATOMIC_RELEASE);
    return waitExit(timeoutMs);
}

std::string EngineProcess::log() const { return TestEnv_readFile(dir + "/fout.txt"); }

bool EngineProcess::waitForLog(const std::string& text, int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (log().find(text) != std::string::npos) return true;
        napMs(20);
    }
    return false;
}

// The ring this process posts into, so that posting again attaches nothing new.
struct PostTarget {
    int             key;      // ring key of the last RControl_open made here
    RControlHeader* header;   // the process ring pointer it gave
};

static PostTarget s_postTarget;

static bool pointRingAt(int key) {
    if (s_postTarget.header && s_postTarget.key == key && RControl_header() == s_postTarget.header) return true;
    if (RControl_open(key, RControlClient) != 1) return false;
    s_postTarget = PostTarget{key, RControl_header()};
    return true;
}

bool EngineProcess::post(const char* name, int i0, float f0, float f1, int timeoutMs) {
    if (!ring || !pointRingAt(ringKey)) return false;
    if (RControl_post(name, i0, 0, 0, f0, f1, 0, nullptr, nullptr, nullptr) != 1) return false;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (__atomic_load_n(&ring->pending, __ATOMIC_ACQUIRE) == 0) return true;
        napMs(10);
    }
    return false;
}

// The engine goes before its X server, so that it does not end on a lost
// display. The ring mappings are released: a process holds only a few, and
// one test program runs many engines one after the other.
EngineProcess::~EngineProcess() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
    if (s_postTarget.header && s_postTarget.key == ringKey && RControl_header() == s_postTarget.header) {
        RControl_close();
        s_postTarget = PostTarget{0, nullptr};
    }
    if (ring) Shm_detach(ring);
    XHelp_stopServer(&server);
}
