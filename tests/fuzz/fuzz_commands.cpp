// fuzz_commands.cpp -- the command slot as the dispatcher reads it. The
// first byte either names a command of the command list (so the fuzzer reaches every
// handler with hostile arguments) or keeps the slot's own name bytes; the
// rest of the input is the 376-byte slot image: words, reals and texts
// exactly as a sender would lay them out. The slot is posted and drained
// through the engine's UDP entry, on a private ring.
#include "commands.h"
#include "commands_list.h"
#include "dbank.h"
#include "fuzz_common.h"
#include "rcontrol.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzCommon_init();
    static bool once = (DBank_init(), true);
    (void)once;
    if (size < 1) return 0;
    RControlSlot slot;
    memset(&slot, 0, sizeof slot);
    memcpy(&slot, data + 1, size - 1 < sizeof slot ? size - 1 : sizeof slot);
    int count = 0;
    const CommandListEntry* list = CommandList_entries(&count);
    if (data[0] < 0xF0 && count > 0) snprintf(slot.name, sizeof slot.name, "%s", list[data[0] % count].name);
    RControl_postDatagram(&slot);
    return 0;
}
