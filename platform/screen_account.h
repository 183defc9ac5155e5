// The machine's one account of what changed on the screen since the host
// last looked: the mode and the DAC (through the display generation), and
// the window positions the program may have written through. Every host
// uses it instead of comparing the whole screen on a timer, so a host whose
// viewer has deferred its ticks finds nothing to do and can sleep.
//
// The program draws only through the window and selects a position before
// it draws there; a position selected earlier may still be written while
// the processor runs (the main flow outside its idle wait, or a tick), so
// the position in force counts as written at a look that finds the
// processor running, and at the look after it.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

struct ScreenAccount {
    // What the host saw when it last looked: the host only (one host looks).
    bool looked = false;
    uint64_t generation = 0;
    // The position in force at that look, when the processor was running.
    uint8_t stillBeingWritten = 0;
};

ScreenChanges takeScreenChanges(Machine::State& m);

}  // namespace platform
