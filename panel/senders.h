// senders.h -- one sender per engine command, send_ + the command name, and
// the panel's two ring helpers.
//
// Each sender copies its parameters into the fields its command reads (see
// commands.def) and posts the slot with RControl_post; every other integer
// and real is 0 and no text is passed. 1 posted, 0 refused (no ring, or the
// ring full). The senders are generated from commands.def; their parameter
// lists, by the shape of the command:
//   NONE       ()
//   I0         (int value)                                      i0
//   F0         (float value)                                    f0
//   F0F1       (float a, float b)                               f0, f1
//   F0F1F2     (float red, float green, float blue)             f0, f1, f2
//   F0F1F2I0   (int kind, float x, float y, float z)            i0, f0, f1, f2
//   S0         (const char* file)                               s0
//   S0I0       (const char* file, int type)                     s0, i0
//   F0F1I0I1   (float minAngle, float maxAngle,
//               int minDistance, int maxDistance)               f0, f1, i0, i1
// e.g. send_Radar_setCoordinates(2, 44.1f, 9.8f, 0.0f) posts i0 2, f0 44.1,
// f1 9.8, f2 0. send_endSettings also clears the settings-done word (below).
#pragma once

#define TERUX_SENDER_PARAMS_NONE     ()
#define TERUX_SENDER_PARAMS_I0       (int value)
#define TERUX_SENDER_PARAMS_F0       (float value)
#define TERUX_SENDER_PARAMS_F0F1     (float a, float b)
#define TERUX_SENDER_PARAMS_F0F1F2   (float red, float green, float blue)
#define TERUX_SENDER_PARAMS_F0F1F2I0 (int kind, float x, float y, float z)
#define TERUX_SENDER_PARAMS_S0       (const char* file)
#define TERUX_SENDER_PARAMS_S0I0     (const char* file, int type)
#define TERUX_SENDER_PARAMS_F0F1I0I1 (float minAngle, float maxAngle, int minDistance, int maxDistance)

#define TERUX_COMMAND(name, shape) int send_##name TERUX_SENDER_PARAMS_##shape;
#include "commands.def"
#undef TERUX_COMMAND

// send_endSettings: sets settingsDone to 0, then posts "endSettings", so a
// client waiting for 1 knows the engine has carried out every command posted
// before. On a full ring the word is still cleared and the result is 0 (the
// waiter sees its batch was not taken); without a ring nothing changes.

// Posts a slot the caller has laid out as an RControlSlot (e.g. the payload
// of a command datagram), all ten fields, texts included. Without a ring it
// first makes a private one, which no engine consumes. 0 for a null slot.
int  RControl_postSlot(const void* slot);
// Writes the client-present word of the attached ring; nothing without one.
void RControl_setClientPresent(int present);
