// engine_fixture.h -- the set-up the engine's unit tests share: an engine
// of the test's own (a private bank in a scratch folder, or the whole
// runtime on a fake clock), a square view, echoes filed in the bank or
// filled by hand, and pictures read back around a point.
//
// Sections: The engine, The view, Echoes, Reading the picture back.
// The fake clock's time is the one piece of state, in engine_fixture.cpp.
#pragma once
#include "dbank.h"
#include "gl_fixture.h"
#include "module.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- The engine

// Points the engine at `dir` with a private bank (TRX_BANK_SHMKEY=0: the
// engine's own memory, seen by nobody else), its log closed and no module
// registered.
void EngineFixture_privateEngine(const std::string& dir);
// One private bank for the whole test program (a process holds only a few
// mappings), emptied for each test with no echo selected; the log goes to
// dir/fout.txt.
void EngineFixture_openBank(const std::string& dir);

// Only what a test draws reaches the picture: no smoothing, no information
// line, no pre- or post-display hook.
void EngineFixture_plainPicture();

// The whole runtime as the front end starts it, in a window of `winSize`
// pixels on a fake clock: control and bank segments on keys no other test
// uses, a port of its own, `module` registered (null: none), smoothing off.
// Returns what Runtime_init printed.
std::string EngineFixture_startRuntime(const std::string& dir, int winSize, const ModuleDescriptor* module);
// One drawn pass of the front end's loop taking exactly one frame period
// (1/30 s) of the fake clock.
void EngineFixture_frame();
// Shuts the runtime down and puts the real clock back.
void EngineFixture_stopRuntime();

// The whole runtime started with a program's module, for tests of what its
// init leaves and of its hooks: a GlFixture window of `width` pixels, the
// runtime on it (EngineFixture_startRuntime), stopped again at the end.
class ModuleRuntimeTest : public GlFixture {
protected:
    ModuleDescriptor module{};   // the registered copy's original
    std::string dir;             // the data root
    std::string console;         // what Runtime_init printed
    // Call from SetUp after GlFixture::SetUp.
    void startWith(const ModuleDescriptor& m);
    void TearDown() override;
};

// The one blob in use of the PPI's or the B-scope's cells; null when there
// is none or more than one.
const PpiEcho* EngineFixture_onlyPpiBlob();
const BEcho* EngineFixture_onlyBBlob();

// ---- The view

// A square view of half-size `half` with `scale` km across the radius and
// the radar in the middle, in the plane projection so that positions are
// exact (one km is half / scale units); range 200, zoom 1, labels on, the
// default echo sizes, no height colours, the origin cleared.
void EngineFixture_setView(int half, float scale);

// ---- Echoes

// A record in the form DBank_updateEchoList files: azimuth rad, range km,
// full intensity, 1000 s to live; everything else 0.
EchoRecord EngineFixture_echoRecord(int id, float azimuth, float rangeKm, const char* name = "");
// Files the record under `stamp`: its entry in the bank, or null when the
// bank refused it.
EchoEntry* EngineFixture_fileEcho(EchoRecord r, int stamp = 1);
// Files an x-echo at (azimuth rad, range km) of half intensity, 1000 s to
// live, and returns the last entry of its bin (null for an empty bin).
XEchoEntry* EngineFixture_fileXEcho(float azimuth, float rangeKm);
// Entries as the bank hands them to the hooks; the fields not named are 0.
EchoEntry EngineFixture_echoEntry(int id, float azimuth, float rangeKm, const char* name = "");
XEchoEntry EngineFixture_xEchoEntry(float azimuth, float rangeKm, float elevation, uint16_t intensity16);

// ---- Reading the picture back

// Window pixels (x right, y down from the top left) of the rectangle
// x0..x1, y0..y1 for which `pred` holds, in a window of winW x winH; the
// part outside the window counts none.
int EngineFixture_countIn(int winW, int winH, int x0, int y0, int x1, int y1,
                          const std::function<bool(const Rgb&)>& pred);
// The same for the square of half-size r about window pixel (x, y).
int EngineFixture_countNear(int winW, int winH, int x, int y, int r,
                            const std::function<bool(const Rgb&)>& pred);

// Texts are checked by difference: the lit pixels of a rectangle (one flag
// a pixel, read in one go) drawn with its texts, without them, and of the
// texts alone.
std::vector<bool> EngineFixture_litMask(int winH, int x0, int y0, int x1, int y1);
// Pixels where `full` is not exactly `bare` with `alone` on top.
int EngineFixture_textMismatches(const std::vector<bool>& full, const std::vector<bool>& bare,
                                 const std::vector<bool>& alone);
int EngineFixture_countLit(const std::vector<bool>& mask);
