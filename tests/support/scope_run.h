// scope_run.h -- a real terux on an X server of its own, for the tests that
// play a client program beside it: the engine's bank attached, its window
// found, pictures grabbed from it, and programs started next to it.
//
// Each engine draws on a screen of its own: on a screen shared with other
// tests the windows pile up at (0, 0) and a grab reads whatever lies on
// top. Every wait is on a condition with a generous deadline.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "engine_process.h"
#include "records.h"

constexpr int kScopeDeadlineMs = 30000;   // far beyond what a loaded machine needs
constexpr int kScopeRpm = 30;             // one turn, so one flash import, every 2 s

void ScopeRun_napMs(int ms);
long ScopeRun_nowMs();

// ---- Pictures

struct Grab {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, rows from the top

    bool empty() const { return pixels.empty(); }
    int r(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 16) & 0xFF; }
    int g(int x, int y) const { return (int)(pixels[(size_t)y * width + x] >> 8) & 0xFF; }
    int b(int x, int y) const { return (int)pixels[(size_t)y * width + x] & 0xFF; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Every sprite of terux's module carries a translucent yellow disc (alpha
// 0.6 over the sprite). What is drawn over it afterwards (the module's two
// translucent zones, overlapping discs) keeps it bright and far from blue;
// lines, rings, text and the zones over the black sea are not.
bool discPixel(int r, int g, int b);
bool discAt(const Grab& grab, int x, int y);
int  discPixels(const Grab& grab);
// Writes the picture as a binary PPM, for a failure to be looked at.
void dumpGrab(const Grab& g, const std::string& path);

// ---- Programs beside the engine

// A program started in the background; its exit code once it ended. One
// still running when the test lets go of it is killed.
struct Feeder {
    pid_t pid = -1;
    bool ended = false;
    int code = -1;

    Feeder() = default;
    Feeder(const Feeder&) = delete;   // one owner ends the process
    Feeder& operator=(const Feeder&) = delete;

    bool hasEnded();
    int finish(int timeoutMs);
    ~Feeder();
};

// One engine on its own X server, its bank attached, its window found.
struct ScopeRun {
    EngineProcess engine;
    DBankHeader* bank = nullptr;
    unsigned long window = 0;
    int width = 0, height = 0;   // the window's client area

    ~ScopeRun();
    // Starts the engine with a window of `size` pixels and its sweep at
    // `rpm` (0: as the program sets it). With `withData` its data root
    // holds the project's Data folder. `program` is terux or another engine
    // program, `extraEnv` what it takes besides (a TERUX_WINSIZE of its own).
    void start(int size = 400, int rpm = kScopeRpm, bool withData = false, const char* program = "terux",
               const std::vector<std::string>& extraEnv = {});
    void spawn(Feeder* f, const char* program, const std::vector<std::string>& args);
    // Runs a program to its end; its exit code.
    int play(const char* program, const std::vector<std::string>& args, int timeoutMs = kScopeDeadlineMs);
    bool waitWord(const int32_t* word, int32_t value, int timeoutMs = kScopeDeadlineMs);
    Grab grab();
    // Grabs until `seen` holds for a picture. Gives up at the deadline, or
    // graceMs after `feeder` (when given) has ended.
    bool watch(const std::function<bool(const Grab&)>& seen, Feeder* feeder = nullptr, int graceMs = 5000,
               int timeoutMs = kScopeDeadlineMs);
    void click(int x, int y);
};
