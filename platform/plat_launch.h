// plat_launch.h -- starting programs in the background and opening
// documents, for the control panel.
//
// A program starts from an argument list (no shell: a path is never read
// as a command), inherits the caller's environment and working directory,
// and runs on its own; the caller goes on at once. Ended children are
// reaped by Plat_reapChildren, which the panel calls when it launches and
// from time to time, so none is left a zombie.
#pragma once
#include <string>
#include <vector>

// The launcher goes through a table so that tests can count launches
// without starting anything.
struct PlatLauncher {
    // Starts argv[0] with the arguments after it; the child's pid, or -1
    // (errno kept) when the program cannot be started.
    int (*spawn)(const std::vector<std::string>& argv);
    // True while the child `pid` has not ended; false for an unknown pid.
    bool (*running)(int pid);
};
extern PlatLauncher g_platLauncher;
void Plat_useRealLauncher();

// Reaps every ended child without waiting; their exit states are kept for
// Plat_processRunning.
void Plat_reapChildren();
int  Plat_spawn(const std::vector<std::string>& argv);
bool Plat_processRunning(int pid);
// Opens a document or an address with the desktop's program for it
// (xdg-open); the pid of the opener, or -1.
int  Plat_openDocument(const std::string& target);
// The folder of the running program as it was started (a link to the
// program counts as the program's place), without a trailing slash; empty
// when it cannot be told. argv0 is main's argv[0].
std::string Plat_programDir(const char* argv0);
