// rcontrol.h -- the RControl command ring: a shared segment with a header of
// six words and 20 command slots.
//
// Clients (the panel, the sample clients, the engine itself for UDP
// commands) post named commands; the engine consumes them once per frame in
// RControl_process (commands.cpp) through the consuming helpers below. Each
// process keeps one ring pointer, set by RControl_open.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kRControlSlots = 20;
constexpr int kRControlMaxPending = kRControlSlots - 1;   // one slot always stays free
constexpr int kRControlNameSize = 52;
constexpr int kRControlTextSize = 100;
constexpr int kRControlDefaultKey = 0x2497F4F7;

struct RControlHeader {
    int32_t pending;         // slots posted and not yet processed; atomic add/sub only
    int32_t writeIndex;      // next slot a poster writes, 0..19
    int32_t readIndex;       // next slot the engine processes, 0..19
    int32_t clientPresent;   // 1 while the control panel runs
    int32_t engineRunning;   // 1 from engine start; the panel writes 0 to stop it
    int32_t settingsDone;    // 0 from "endSettings" posted until the engine reaches it
};

struct RControlSlot {
    char    name[kRControlNameSize];   // command name, zero-terminated
    int32_t i0, i1, i2;                // integer arguments (i2 unused by every command)
    float   f0, f1, f2;                // real arguments
    char    s0[kRControlTextSize];     // text argument, zero-terminated
    char    s1[kRControlTextSize];     // unused by every command
    char    s2[kRControlTextSize];     // unused by every command
};

static_assert(sizeof(RControlHeader) == 24, "header layout is shared with other programs");
static_assert(offsetof(RControlHeader, pending) == 0, "layout");
static_assert(offsetof(RControlHeader, writeIndex) == 4, "layout");
static_assert(offsetof(RControlHeader, readIndex) == 8, "layout");
static_assert(offsetof(RControlHeader, clientPresent) == 12, "layout");
static_assert(offsetof(RControlHeader, engineRunning) == 16, "layout");
static_assert(offsetof(RControlHeader, settingsDone) == 20, "layout");
static_assert(sizeof(RControlSlot) == 376, "slot layout is shared with other programs");
static_assert(offsetof(RControlSlot, name) == 0, "layout");
static_assert(offsetof(RControlSlot, i0) == 52, "layout");
static_assert(offsetof(RControlSlot, i1) == 56, "layout");
static_assert(offsetof(RControlSlot, i2) == 60, "layout");
static_assert(offsetof(RControlSlot, f0) == 64, "layout");
static_assert(offsetof(RControlSlot, f1) == 68, "layout");
static_assert(offsetof(RControlSlot, f2) == 72, "layout");
static_assert(offsetof(RControlSlot, s0) == 76, "layout");
static_assert(offsetof(RControlSlot, s1) == 176, "layout");
static_assert(offsetof(RControlSlot, s2) == 276, "layout");

constexpr int kRControlSegmentSize =
    (int)sizeof(RControlHeader) + kRControlSlots * (int)sizeof(RControlSlot);
static_assert(kRControlSegmentSize == 7544, "segment size is shared with other programs");

// Who connects. Only the engine starts the ring afresh (indexes and pending
// to 0); a client takes the ring as it finds it, so it never drops what
// another program posted.
enum RControlSide {
    RControlClient = 0,
    RControlEngine = 1,
};

// ---- Connecting
int             RControl_slotSize();   // 376
// Attaches or creates the segment of `key` (key 0: a private ring). Prints
// "Warning: RControl cannot connect to shared-memory!" and returns null when
// that fails. Does not change the process's ring pointer.
RControlHeader* RControl_connect(int key, RControlSide side = RControlClient);
// RControl_connect with the key of TRX_CTRL_SHMKEY, or kRControlDefaultKey.
RControlHeader* RControl_openFromEnv(RControlSide side = RControlClient);
// Connects (key 0: the key from the environment) and makes the result the
// process's ring pointer, null on failure. 1 connected, 0 not.
int             RControl_open(int key, RControlSide side = RControlClient);
int             RControl_openDefault(RControlSide side = RControlClient);
// When no ring is attached, a private zeroed ring nobody else sees becomes
// the ring pointer (UDP commands, RControl_postSlot). 1 when a ring is there.
int             RControl_usePrivateRing();
// The process's ring, or null.
RControlHeader* RControl_header();
// The key of TRX_CTRL_SHMKEY, or kRControlDefaultKey.
int             RControl_keyFromEnv();
// The engine's claim on a ring key (key 0: the key from the environment),
// held until the process ends: 1 when this process holds it (or the key is
// 0, a private ring), 0 when another live engine holds it. Touches nothing
// in the ring.
int             RControl_claimEngine(int key);
// Detaches the process's ring and clears the pointer. No program needs it
// (rings stay attached to the end); tests that open many rings do.
void            RControl_close();

// ---- Header words (no effect, or 0, without a ring)
void RControl_setEngineRunning(int value);
int  RControl_engineRunning();
void RControl_setSettingsDone(int value);

// ---- Posting
// Copies the command into the slot at writeIndex and publishes it. Refused
// (0) without a ring, for a null name, when the ring is full (19 pending) or
// its words are out of range. The name is cut to 51 characters and the texts
// to 99; a null text leaves that field as it was. Posting processes are held
// apart by a lock per key, so two posters never claim one slot; a client
// waits at most 500 ms for it, the engine not at all (refused: 0).
int RControl_post(const char* name, int i0, int i1, int i2, float f0, float f1, float f2,
                  const char* s0, const char* s1, const char* s2);
// Posts `name` without arguments after clearing settingsDone (before the
// engine can see the slot). The word is cleared also when the post is
// refused, so a client waiting for 1 sees that its batch was not taken.
int RControl_postClearingSettingsDone(const char* name);
// RControl_post of a whole slot image: 1 posted, 0 refused, -1 the poster
// lock is held by another program past this side's wait (try again later).
int RControl_postImage(const RControlSlot& image);

// ---- Consuming (the engine's dispatcher)
// Slot i of the process's ring; null without a ring or outside 0..19.
RControlSlot* RControl_slot(int i);
// Slots pending, read with acquire order so the slots they count are seen
// whole. A count below 0 or above 19, or a writeIndex outside 0..19, is a
// broken ring: one log line, then pending := 0 and readIndex := writeIndex
// (writeIndex := 0 first when it was out of range); the result is then 0.
// Words in range that disagree (the slots from readIndex to writeIndex are
// not the pending count) are broken too: one log line, then readIndex :=
// writeIndex - pending, so the latest posts still run. Either repair waits
// for a frame in which no poster holds the lock. 0 without a ring.
int  RControl_checkPending();
// The slot at readIndex (a readIndex outside 0..19 is taken as 0), its name
// and texts terminated within their fields. Null without a ring.
RControlSlot* RControl_peekSlot();
// Consumes the slot at readIndex: readIndex advances, then pending drops by
// one (atomic, releasing the slot to posters). The dispatcher loop:
//   while (RControl_checkPending() > 0) {
//       RControlSlot* slot = RControl_peekSlot();
//       ... dispatch slot ...
//       RControl_consumeSlot();
//   }
void RControl_consumeSlot();
