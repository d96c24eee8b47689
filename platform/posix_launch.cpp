// posix_launch.cpp -- background programs through posix_spawn, and the
// record of the children started, so that ended ones are reaped and the
// panel can ask whether its own engine still runs.

#include "plat_launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

extern char** environ;

constexpr int kLaunchMaxChildren = 64;   // the panel starts a handful; old entries are reused

struct LaunchChild {
    int  pid;     // 0: free entry
    bool ended;   // reaped
};

struct LaunchState {
    LaunchChild children[kLaunchMaxChildren];
    int         next;   // entry to overwrite when none is free
};

static LaunchState s_launch;

PlatLauncher g_platLauncher = {Plat_spawn, Plat_processRunning};

void Plat_useRealLauncher() { g_platLauncher = {Plat_spawn, Plat_processRunning}; }

static LaunchChild* findChild(int pid) {
    for (LaunchChild& c : s_launch.children)
        if (c.pid == pid) return &c;
    return nullptr;
}

static void remember(int pid) {
    LaunchChild* slot = findChild(0);
    if (!slot) {
        for (LaunchChild& c : s_launch.children)
            if (c.ended) { slot = &c; break; }
    }
    if (!slot) {
        slot = &s_launch.children[s_launch.next];
        s_launch.next = (s_launch.next + 1) % kLaunchMaxChildren;
    }
    *slot = LaunchChild{pid, false};
}

void Plat_reapChildren() {
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) return;
        if (LaunchChild* c = findChild(pid)) c->ended = true;
    }
}

int Plat_spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return -1;
    }
    Plat_reapChildren();
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // A path with a slash runs as given; a bare name is looked up on PATH.
    const int rc = argv[0].find('/') != std::string::npos
                       ? posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ)
                       : posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    remember(pid);
    return pid;
}

bool Plat_processRunning(int pid) {
    if (pid <= 0) return false;
    Plat_reapChildren();
    const LaunchChild* c = findChild(pid);
    return c && !c->ended;
}

int Plat_openDocument(const std::string& target) {
    return g_platLauncher.spawn({"xdg-open", target});
}

std::string Plat_programDir(const char* argv0) {
    std::string path;
    if (argv0 && strchr(argv0, '/')) {
        path = argv0;
    } else {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return "";
        path.assign(buf, (size_t)n);
    }
    const size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (dir.empty()) dir = "/";
    char real[PATH_MAX];
    if (!realpath(dir.c_str(), real)) return "";
    return real;
}
