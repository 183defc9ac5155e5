// The timer-tick interrupt: a POSIX signal delivered to the processor thread
// only, by a per-thread POSIX timer (real clock) or by runTicks (virtual
// clock). Its handler runs the INT 1Ch vector. A second signal only wakes the
// processor from its idle wait.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>

#include "platform/machine_signals.h"

namespace platform {

struct TickSignal {
    struct sigaction previousTick {};
    struct sigaction previousWake {};
    // The creating thread and its mask before the constructor blocked the
    // signals, restored by the destructor when it runs on that thread.
    pthread_t creator{};
    sigset_t creatorMask{};
    // The real clock's timer, aimed at the processor thread: created at its
    // entry or when the clock turns real, under the processor's mutex.
    timer_t timer{};
    std::atomic<bool> timerArmed{false};
};

void installTickSignal(TickSignal& tick);
void removeTickSignal(TickSignal& tick);

// A timer at the divisor's rate aimed at the thread (the processor's); 0, or
// errno when the system gives no timer (a limit on pending signals).
int startTickTimer(TickSignal& tick, uint16_t divisor, pid_t thread);
// From the timer ports; async-signal-safe.
void setTickTimer(TickSignal& tick, uint16_t divisor);
void stopTickTimer(TickSignal& tick);

}  // namespace platform
