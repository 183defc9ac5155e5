// Input status register 1 (port 0x3DA): the vertical retrace bit.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;

struct RetraceClock {
    // Set at power-on; virtual turns real once (Machine::switchToRealClock).
    std::atomic<Clock> clock{Clock::real};
    int64_t startNs = 0;  // CLOCK_MONOTONIC at power-on; frames count from it
};

void startRetraceClock(RetraceClock& retrace, Clock clock);
// A read outside the retrace waits for the next one through the machine's
// tick back end.
uint8_t inputStatusPort(Machine::State& m);

}  // namespace platform
