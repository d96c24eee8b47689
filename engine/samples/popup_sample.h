// popup_sample.h -- the sample module of popup_sample: terux's module with
// its own x-echo hooks (sizes from the x-echo's intensity word, no random
// share) and its own sprites, and without the zones and the ruler.
#pragma once
#include "module.h"

// terux's descriptor with this module's x-echo hooks and init.
ModuleDescriptor PopupSample_module();

void PopupSample_init();
int  PopupSample_ppiXEchoHook(float azimuth, XEchoEntry* xecho);
int  PopupSample_bXEchoHook(float azimuth, XEchoEntry* xecho);
// Textured quads of SAMPLE_TEXTURE in the blob's intensity as grey; the
// PPI's half-size follows the range ratio, the B-scope's the km-to-screen
// factor, neither with a lower bound.
void PopupSample_drawPpiSprite(PpiEcho* blob, float x, float y);
void PopupSample_drawBSprite(BEcho* blob, float x, float y);
