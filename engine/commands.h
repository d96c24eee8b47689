// commands.h -- the engine's consumer of the command ring: RControl_process
// takes every pending slot once per frame and runs the handler its name
// selects; UDP commands come in through RControl_postDatagram.
#pragma once

struct CommandArgs;
typedef void (*CommandHandler)(const CommandArgs& args);

// The fields a handler may read. The dispatcher fills only the fields of
// the command's shape in commands.def and leaves the rest zero.
struct CommandArgs {
    int         i0, i1;
    float       f0, f1, f2;
    const char* s0;   // the slot's own s0 field, valid while the handler runs
};

struct DispatchRow {
    const char*    name;
    CommandHandler run;
};

void RControl_process();
// Engine only: posts a 376-byte slot image received by UDP and drains the
// ring at once. Without a shared ring a private one is used. While another
// program holds the ring's poster lock the command waits (at most 8 do; a
// further one is dropped, with one log line until the queue moves again)
// and is posted by a later RControl_process.
void RControl_postDatagram(const void* slotImage);
int  RControl_queuedDatagrams();

// The rows the dispatcher knows, in compare order (for tests).
const DispatchRow* Commands_rows(int* count);
