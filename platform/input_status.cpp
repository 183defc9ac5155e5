#include "platform/input_status.h"

#include "platform/monotonic_clock.h"
#include "platform/state.h"

namespace platform {
namespace {

constexpr uint8_t VERTICAL_RETRACE = 0x08;
constexpr int64_t FRAME_NS = 1000000000 / 60;
// The vertical retrace at the start of each frame.
constexpr int64_t RETRACE_NS = 1000000;

}  // namespace

void startRetraceClock(RetraceClock& retrace, Clock clock) {
    retrace.clock.store(clock, std::memory_order_relaxed);
    retrace.startNs = monotonicNs();
}

// 3DAh: input status 1. Bit 3 vertical retrace. Virtual clock: always in
// retrace. Real clock: a read between two retraces waits until the next one
// begins, so a program that waits for the retrace never spins.
uint8_t inputStatusPort(Machine::State& m) {
    const RetraceClock& retrace = m.retrace;
    if (retrace.clock.load(std::memory_order_relaxed) == Clock::virtual_) {
        return VERTICAL_RETRACE;
    }
    const int64_t now = monotonicNs();
    const int64_t phase = (now - retrace.startNs) % FRAME_NS;
    if (phase >= RETRACE_NS) {
        m.ticks.waitForRetrace(m, now - phase + FRAME_NS);
    }
    return VERTICAL_RETRACE;
}

}  // namespace platform
