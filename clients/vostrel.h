// vostrel.h -- the range-gate aircraft scene: an engine set up as a sector
// radar over a range-gate map with an aircraft signature library, then one
// aircraft echo in front of the radar whose heading turns by 10 degrees
// every five seconds, so that the display shows its signature from
// changing aspects. It plays until the operator closes it.
#pragma once
#include "client_helpers.h"

constexpr int   kVostrelEchoId     = 12;
constexpr float kVostrelAzimuth    = 2.0071287f;   // rad, 115 degrees
constexpr float kVostrelRange      = 1580.0f;      // m
constexpr int   kVostrelFirstHeading = -90;        // degrees

// The heading after h: down by 10 through the southern half of the
// compass, -90 .. -180 then 170 .. 90, then -90 again.
int Vostrel_nextHeading(int h);

// Never ends by itself (only at env.batchLimit, or a spent waitLimit):
// then 0. -1 without a ring (after a 5 s pause) or without a bank.
int Vostrel_run(const ClientEnv& env);
