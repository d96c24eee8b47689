// commands_list.cpp -- the table of command names and shapes, generated from
// commands.def, and its lookups.

#include "commands_list.h"

#include <cstring>

static const CommandListEntry kCommands[] = {
#define TERUX_COMMAND(name, shape) {#name, CommandShape::shape},
#include "commands.def"
#undef TERUX_COMMAND
};
static_assert(sizeof kCommands / sizeof kCommands[0] == kCommandCount, "one row per command id");

const CommandListEntry* CommandList_entries(int* count) {
    if (count) *count = kCommandCount;
    return kCommands;
}

int CommandList_count() { return kCommandCount; }

// The first match wins, as the dispatcher compares: the order of the table
// is part of the contract.
const CommandListEntry* CommandList_find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < kCommandCount; i++)
        if (strcmp(kCommands[i].name, name) == 0) return &kCommands[i];
    return nullptr;
}

int CommandList_shapeFields(CommandShape shape) {
    const int f0f1 = CommandFieldF0 | CommandFieldF1;
    switch (shape) {
    case CommandShape::NONE:     return 0;
    case CommandShape::I0:       return CommandFieldI0;
    case CommandShape::F0:       return CommandFieldF0;
    case CommandShape::F0F1:     return f0f1;
    case CommandShape::F0F1F2:   return f0f1 | CommandFieldF2;
    case CommandShape::F0F1F2I0: return f0f1 | CommandFieldF2 | CommandFieldI0;
    case CommandShape::S0:       return CommandFieldS0;
    case CommandShape::S0I0:     return CommandFieldS0 | CommandFieldI0;
    case CommandShape::F0F1I0I1: return f0f1 | CommandFieldI0 | CommandFieldI1;
    }
    return 0;
}
