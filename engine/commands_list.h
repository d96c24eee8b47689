// commands_list.h -- the engine's command names and the slot fields each
// one reads, generated from commands.def in the dispatcher's compare order.
//
// The dispatcher (commands.cpp) and the senders (panel/senders.cpp) are both
// derived from commands.def; this table lets either side look a name up.
#pragma once

// The slot fields a command reads (the comment block of commands.def).
enum class CommandShape {
    NONE,       // no field
    I0,         // i0
    F0,         // f0
    F0F1,       // f0, f1
    F0F1F2,     // f0, f1, f2
    F0F1F2I0,   // f0, f1, f2, i0
    S0,         // s0
    S0I0,       // s0, i0
    F0F1I0I1,   // f0, f1, i0, i1
};

// One id per command, in table order: CommandId_endSettings is 0.
enum CommandId {
#define TERUX_COMMAND(name, shape) CommandId_##name,
#include "commands.def"
#undef TERUX_COMMAND
    kCommandCount
};
static_assert(kCommandCount == 90, "the engine knows 90 commands");

// Bits of the slot fields a shape reads.
enum CommandField {
    CommandFieldI0 = 1 << 0,
    CommandFieldI1 = 1 << 1,
    CommandFieldF0 = 1 << 2,
    CommandFieldF1 = 1 << 3,
    CommandFieldF2 = 1 << 4,
    CommandFieldS0 = 1 << 5,
};

struct CommandListEntry {
    const char*  name;    // the command name posted in RControlSlot.name
    CommandShape shape;   // the slot fields it reads
};

// The whole table in compare order; *count (when not null) gets its length.
const CommandListEntry* CommandList_entries(int* count);
int                     CommandList_count();   // kCommandCount
// The first entry whose name equals `name` exactly (case-sensitive),
// compared in table order; null when none does or name is null. The entry's
// index is its pointer minus CommandList_entries(nullptr).
const CommandListEntry* CommandList_find(const char* name);
// CommandField bits read by a shape.
int                     CommandList_shapeFields(CommandShape shape);
