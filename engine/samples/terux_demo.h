// terux_demo.h -- the sample module of terux_demo, the engine of the map,
// terrain, coastline and harbour demonstrations: sector_sample's hooks with
// the engine's built-in drawings, amber at 60 Hz. The control panel's
// commands set the ranges, the sweep and the rings of each demonstration.
#pragma once
#include "module.h"

// sector_sample's descriptor with this module's init.
ModuleDescriptor TeruxDemo_module();

void TeruxDemo_init();
