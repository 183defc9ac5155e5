#include "platform/interval_timer.h"

namespace platform {
namespace {

constexpr uint8_t CHANNEL_BITS = 0xC0;
constexpr uint8_t CHANNEL_0 = 0x00;
constexpr uint8_t ACCESS_BITS = 0x30;
constexpr uint8_t ACCESS_LOW_THEN_HIGH = 0x30;

uint32_t effectiveDivisor(uint16_t divisor) {
    return divisor == 0 ? 65536u : divisor;
}

}  // namespace

double tickRateOf(uint16_t divisor) {
    return static_cast<double>(TIMER_INPUT_HZ) / effectiveDivisor(divisor);
}

int64_t tickPeriodNs(uint16_t divisor) {
    return static_cast<int64_t>(effectiveDivisor(divisor)) * 1000000000 / TIMER_INPUT_HZ;
}

// 43h: control word. Bits 7-6 channel, 5-4 access (11: low byte then high),
// 3-1 mode, 0 BCD. Only channel 0 with low-then-high access is modelled; the
// word starts a new divisor with its low byte.
void timerControlPort(IntervalTimer& timer, uint8_t value) {
    if ((value & CHANNEL_BITS) == CHANNEL_0 && (value & ACCESS_BITS) == ACCESS_LOW_THEN_HIGH) {
        timer.lowByteNext.store(true, std::memory_order_relaxed);
    }
}

// 40h: channel 0 divisor, low byte then high byte; the high byte puts the new
// divisor in force.
bool timerChannel0Port(IntervalTimer& timer, uint8_t value) {
    if (timer.lowByteNext.load(std::memory_order_relaxed)) {
        timer.lowByte.store(value, std::memory_order_relaxed);
        timer.lowByteNext.store(false, std::memory_order_relaxed);
        return false;
    }
    const uint16_t divisor =
        static_cast<uint16_t>((value << 8) | timer.lowByte.load(std::memory_order_relaxed));
    timer.divisor.store(divisor, std::memory_order_relaxed);
    timer.lowByteNext.store(true, std::memory_order_relaxed);
    return true;
}

}  // namespace platform
