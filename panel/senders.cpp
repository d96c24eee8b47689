// senders.cpp -- the command senders, generated from commands.def, and the
// panel's ring helpers.
//
// One macro per shape names the slot fields the sender fills; the shape of a
// command is the one its dispatcher row reads, so sender and dispatcher
// cannot disagree. State: s_senders (the slot image of RControl_postSlot).

#include "senders.h"

#include <cstring>

#include "commands_list.h"
#include "rcontrol.h"

struct SendersState {
    RControlSlot slotImage;   // copy of the last slot given to RControl_postSlot
};

static SendersState s_senders;

// The one sender with a side effect on the header: see senders.h.
static int postNoArgs(int id, const char* name) {
    if (id == CommandId_endSettings) return RControl_postClearingSettingsDone(name);
    return RControl_post(name, 0, 0, 0, 0.0f, 0.0f, 0.0f, nullptr, nullptr, nullptr);
}

// Slot fields by shape: RControl_post(name, i0, i1, i2, f0, f1, f2, s0, s1, s2).
#define TERUX_SENDER_POST_NONE(id, n)     postNoArgs(id, n)
#define TERUX_SENDER_POST_I0(id, n)       RControl_post(n, value, 0, 0, 0.0f, 0.0f, 0.0f, nullptr, nullptr, nullptr)
#define TERUX_SENDER_POST_F0(id, n)       RControl_post(n, 0, 0, 0, value, 0.0f, 0.0f, nullptr, nullptr, nullptr)
#define TERUX_SENDER_POST_F0F1(id, n)     RControl_post(n, 0, 0, 0, a, b, 0.0f, nullptr, nullptr, nullptr)
#define TERUX_SENDER_POST_F0F1F2(id, n)   RControl_post(n, 0, 0, 0, red, green, blue, nullptr, nullptr, nullptr)
#define TERUX_SENDER_POST_F0F1F2I0(id, n) RControl_post(n, kind, 0, 0, x, y, z, nullptr, nullptr, nullptr)
#define TERUX_SENDER_POST_S0(id, n)       RControl_post(n, 0, 0, 0, 0.0f, 0.0f, 0.0f, file, nullptr, nullptr)
#define TERUX_SENDER_POST_S0I0(id, n)     RControl_post(n, type, 0, 0, 0.0f, 0.0f, 0.0f, file, nullptr, nullptr)
#define TERUX_SENDER_POST_F0F1I0I1(id, n) \
    RControl_post(n, minDistance, maxDistance, 0, minAngle, maxAngle, 0.0f, nullptr, nullptr, nullptr)

#define TERUX_COMMAND(name, shape) \
    int send_##name TERUX_SENDER_PARAMS_##shape { return TERUX_SENDER_POST_##shape(CommandId_##name, #name); }
#include "commands.def"
#undef TERUX_COMMAND

int RControl_postSlot(const void* slot) {
    if (!slot || !RControl_usePrivateRing()) return 0;
    RControlSlot& s = s_senders.slotImage;
    memcpy(&s, slot, sizeof s);
    return RControl_post(s.name, s.i0, s.i1, s.i2, s.f0, s.f1, s.f2, s.s0, s.s1, s.s2);
}

void RControl_setClientPresent(int present) {
    RControlHeader* h = RControl_header();
    if (h) __atomic_store_n(&h->clientPresent, present, __ATOMIC_RELAXED);
}
