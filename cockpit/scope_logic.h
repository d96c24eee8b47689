// scope_logic.h -- the panel's transition logic: the state machine "MAIN"
// that powers the scope on and off and wires gdiObj's plugs to the data
// channel Session_Common, and the prototype data (objects, captions, the
// element each control writes, the layout) the runtime starts from.
#pragma once
#include "panelrt.h"

// States of "MAIN".
enum ScopeState { ScopeInit = 0, ScopeWaitPower = 1, ScopePower1 = 2 };
// Actions of its transitions.
enum ScopeAction { ScopeNone = 0, ScopeStart = 2, ScopePowerOn = 3, ScopeSpeedPot = 4, ScopeDecayPot = 5,
                   ScopePowerOff = 6 };

// The machine; Rt_startMachine(&g_scopeMain) runs the start transition.
extern RtStateMachine g_scopeMain;
int Scope_transition(RtStateMachine* sm, const RtEventData* data, int state, int action);

// The prototype: every object of the panel, and the size of the drawing
// area ("crt") that holds gdiObj.
extern const RtObjectSpec kScopePrototype[];
extern const int kScopePrototypeCount;
constexpr int kCrtWidth = 528;
constexpr int kCrtHeight = 528;
// Loads the prototype, registers driver2 and binds it to gdiObj.
bool Scope_createPanel();
