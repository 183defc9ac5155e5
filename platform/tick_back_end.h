// What differs between the two ways the timer tick reaches the program (see
// Ticks): the one seam between the machine and its tick back ends. Each
// back end fills one table; the machine calls only through it.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

struct TickBackEnd {
    // From the Machine's constructor, before any device is used, and from its
    // destructor, after the processor has stopped.
    void (*powerOn)(Machine::State& m);
    void (*powerOff)(Machine::State& m);
    // Runs the program on a processor thread of its own (Machine::start).
    void (*start)(Machine::State& m, Program program);
    // Switches off: a program still running unwinds at its next service call.
    // Returns once it has.
    void (*stop)(Machine::State& m);
    // DOS 0Bh with no key waiting, in the main flow on the processor: returns
    // after the next tick (its handler has run) or key, or once switched off.
    void (*waitForTickOrKey)(Machine::State& m);
    // Port 3DAh outside a retrace: returns once the monotonic clock reaches
    // untilNs. Also from the tick interrupt.
    void (*waitForRetrace)(Machine::State& m, int64_t untilNs);
    // The program has put a new divisor in force. Also from the tick interrupt.
    void (*timerReprogrammed)(Machine::State& m, uint16_t divisor);
    // Virtual clock: the host has added to the processor's ticksAsked; an
    // idle processor wakes to take them (and is no longer idle once it has
    // been handed one). Called with the processor's mutex held.
    void (*ticksAsked)(Machine::State& m);
    // A key has entered the buffer, or input has ended a deferral of ticks:
    // the idle wait ends. Called with the processor's mutex held.
    void (*inputArrived)(Machine::State& m);
    // The clock in force has just turned from virtual to real. Called with
    // the processor's mutex held.
    void (*clockTurnedReal)(Machine::State& m);
};

const TickBackEnd& signalTicks();
const TickBackEnd& cooperativeTicks();
// The back end of a machine's settings; throws std::invalid_argument when
// this build has none of that kind.
const TickBackEnd& tickBackEnd(Ticks ticks);

// Cooperative ticks: the program on the calling thread (Machine::run).
int runCooperatively(Machine::State& m, Program program);

}  // namespace platform
