#include "platform/input_status.h"

#include <time.h>

#include <cerrno>

namespace platform {
namespace {

constexpr uint8_t VERTICAL_RETRACE = 0x08;
constexpr int64_t FRAME_NS = 1000000000 / 60;
// The vertical retrace at the start of each frame.
constexpr int64_t RETRACE_NS = 1000000;

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

void startRetraceClock(RetraceClock& retrace, Clock clock) {
    retrace.clock.store(clock, std::memory_order_relaxed);
    retrace.startNs = monotonicNs();
}

// 3DAh: input status 1. Bit 3 vertical retrace. Virtual clock: always in
// retrace. Real clock: a read between two retraces sleeps until the next one
// begins (clock_nanosleep is async-signal-safe), so a program that waits for
// the retrace never spins.
uint8_t inputStatusPort(const RetraceClock& retrace) {
    if (retrace.clock.load(std::memory_order_relaxed) == Clock::virtual_) {
        return VERTICAL_RETRACE;
    }
    const int64_t now = monotonicNs();
    const int64_t phase = (now - retrace.startNs) % FRAME_NS;
    if (phase >= RETRACE_NS) {
        const int64_t next = now - phase + FRAME_NS;
        const timespec until{static_cast<time_t>(next / 1000000000),
                             static_cast<long>(next % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    return VERTICAL_RETRACE;
}

}  // namespace platform
