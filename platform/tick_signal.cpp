#include "platform/tick_signal.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interval_timer.h"
#include "platform/state.h"

// sigevent(7) names the thread of SIGEV_THREAD_ID sigev_notify_thread_id; C
// libraries older than that name keep the field only under its inner name.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace platform {
namespace {

// The tick interrupt: runs the INT 1Ch vector to completion. The signal stays
// blocked while it runs, so ticks never nest.
void onTickSignal(int) {
    const int savedErrno = errno;
    Machine::State* m = machine();
    if (m != nullptr && onProcessorThread()) {
        runTickInterrupt(*m);
    }
    errno = savedErrno;
}

// Only interrupts the idle wait.
void onWakeSignal(int) {}

void install(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, tickSignal());
    sigaddset(&action.sa_mask, wakeSignal());
    sigaction(signal, &action, previous);
}

timespec asTimespec(int64_t ns) {
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

void installTickSignal(TickSignal& tick) {
    install(tickSignal(), onTickSignal, &tick.previousTick);
    install(wakeSignal(), onWakeSignal, &tick.previousWake);
}

void removeTickSignal(TickSignal& tick) {
    sigaction(tickSignal(), &tick.previousTick, nullptr);
    sigaction(wakeSignal(), &tick.previousWake, nullptr);
}

int startTickTimer(TickSignal& tick, uint16_t divisor, pid_t thread) {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = tickSignal();
    event.sigev_notify_thread_id = thread;
    if (timer_create(CLOCK_MONOTONIC, &event, &tick.timer) != 0) {
        return errno;
    }
    tick.timerArmed.store(true, std::memory_order_release);
    setTickTimer(tick, divisor);
    return 0;
}

void setTickTimer(TickSignal& tick, uint16_t divisor) {
    if (!tick.timerArmed.load(std::memory_order_acquire)) {
        return;
    }
    const timespec period = asTimespec(tickPeriodNs(divisor));
    const itimerspec setting{period, period};
    timer_settime(tick.timer, 0, &setting, nullptr);
}

void stopTickTimer(TickSignal& tick) {
    if (tick.timerArmed.exchange(false, std::memory_order_acq_rel)) {
        timer_delete(tick.timer);
    }
}

}  // namespace platform
