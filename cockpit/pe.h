// pe.h -- the older, smaller engine build that the cockpit panel carries in
// its drawing object: runtime, echo bank and replay, view and sweep, PPI,
// A/R and B-scope modes, inlays and ruler, and the panel's hooks.
//
// Its names are those of the engine it predates, so everything lives in the
// namespace pe; it shares only the segment layer and the TGA loader with the
// main engine. Each module is a pair pe_<module>.h / .cpp with its state in
// one struct of its own; this header gathers them, since the modules call
// one another as the engine's modules do. Everything runs on the panel's
// one thread, inside the drawing object's draw call.
#pragma once

#include "pe_runtime.h"
#include "pe_dbank.h"
#include "pe_view.h"
#include "pe_incrust.h"
#include "pe_ppimode.h"
#include "pe_armode.h"
#include "pe_bmode.h"
#include "pe_hooks.h"
