// fuzz_common.h -- what every fuzz target shares: an engine pointed at a
// scratch folder of its own with a private bank and ring, its log going
// nowhere, and the input written out as a file for the loaders that open
// files by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Once per process: TERUX_DIR is a fresh folder under /tmp (with Data and
// Data/RawData inside), the bank and the command ring are private, the log
// is opened on /dev/null so its formatting runs too. Returns that folder.
const std::string& FuzzCommon_init();

// Writes the input to <scratch>/<name> and returns that path.
std::string FuzzCommon_writeFile(const char* name, const uint8_t* data, size_t size);

// The input as a zero-terminated text (the loaders read whole files so).
std::string FuzzCommon_text(const uint8_t* data, size_t size);

// A square view of half-size 500 over 100 km, the radar in the middle, in
// the given radar mode: what the layers project into after a load.
void FuzzCommon_setView(int radarMode);
