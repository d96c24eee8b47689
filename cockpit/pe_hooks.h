// pe_hooks.h -- the panel's hooks into its engine: blobs, clutter, A/R samples,
// inlays, sprites and picks (pe_hooks.cpp).
#pragma once
#include "pe_ppimode.h"
#include "pe_armode.h"
#include "pe_bmode.h"

namespace pe {

constexpr int kSpriteTexture = 10;
void PanelHooks_register();
// The PPI and A/R hooks: the runtime's defaults, installed again by the registration.
void PanelHooks_installPpiAndAr();
int  PanelHooks_loadTexture(const char* file);
void PanelHooks_ppiClutter(float beam);
int  PanelHooks_ppiEcho(float az, const PanelEchoEntry& e);
int  PanelHooks_ppiXEcho(float az, const PanelXEchoEntry& x);
void PanelHooks_ppiIncrustFeed(float az, const PanelEchoEntry& e);
void PanelHooks_drawPpiIncrust(const PanelInlay& in, int x, int y);
void PanelHooks_ppiPick(const PanelEchoEntry* e);
void PanelHooks_arEcho(float beam, const ArHit& hit);
void PanelHooks_arEchoWindow(float beam, const ArHit& hit);
void PanelHooks_arXEcho(float beam, const ArHit& hit);
void PanelHooks_arXEchoWindow(float beam, const ArHit& hit);
int  PanelHooks_arNoise(ArSample* cell);
int  PanelHooks_arWindowNoise(ArSample* cell);
int  PanelHooks_bEcho(float beam, const PanelEchoEntry& e);
int  PanelHooks_bXEcho(float beam, const PanelXEchoEntry& x);
void PanelHooks_bIncrustFeed(float beam, const PanelEchoEntry& e);
void PanelHooks_drawBIncrust(const PanelInlay& in, int x, int y);
void PanelHooks_bPick(const PanelEchoEntry* e);
void PanelHooks_drawCredit();
void PanelHooks_drawSprite(const PanelPpiEcho& blob, int x, int y);
void PanelHooks_drawNothing(const PanelPpiEcho& blob, int x, int y);
int  PanelHooks_selectedEchoInfo(int* id, float* range, float* azimuthDegrees);
// The x-echo spread count for an entry at range r (km) in view range rv.
int  PanelHooks_xEchoCount(float rv, float r);
// Caps the spread so that a hostile height or a tiny view cannot flood a cell.
constexpr int kMaxXEchoSpread = 12;

}  // namespace pe
