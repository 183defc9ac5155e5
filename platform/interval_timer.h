// Channel 0 of the interval timer: the divisor of the 1,193,182 Hz input
// clock that sets the tick rate.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

constexpr uint16_t TIMER_CONTROL_PORT = 0x43;
constexpr uint16_t TIMER_CHANNEL0_PORT = 0x40;
constexpr uint32_t TIMER_INPUT_HZ = 1193182;

struct TickSignal;

struct IntervalTimer {
    // The divisor in force (0 stands for 65,536): written by the program,
    // read by the host.
    std::atomic<uint16_t> divisor{0};
    // The byte order of channel 0's access mode: the program only.
    std::atomic<bool> lowByteNext{true};
    std::atomic<uint8_t> lowByte{0};
};

double tickRateOf(uint16_t divisor);
// Nanoseconds between two ticks at the divisor.
int64_t tickPeriodNs(uint16_t divisor);

void timerControlPort(IntervalTimer& timer, uint8_t value);
// Returns true when the byte completed a new divisor.
bool timerChannel0Port(IntervalTimer& timer, uint8_t value);

}  // namespace platform
