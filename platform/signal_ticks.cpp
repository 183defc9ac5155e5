// The signal tick back end: the program on a thread of its own, the tick a
// POSIX signal to it (a timer on the real clock; on the virtual one, for
// each tick asked for, the processor's own, or runTicks's when it finds the
// processor idle), the idle wait a sigsuspend that either signal ends. At
// the fixed point the real clock's timer stops until input comes
// (tick_deferral.h).
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/monotonic_clock.h"
#include "platform/state.h"
#include "platform/tick_back_end.h"

namespace platform {
namespace {

void powerOn(Machine::State& m) {
    // Before any thread of the machine starts: they all inherit the mask.
    m.tick.creator = pthread_self();
    setMachineSignalsBlocked(true, &m.tick.creatorMask);
    installTickSignal(m.tick);
}

void powerOff(Machine::State& m) {
    if (pthread_equal(pthread_self(), m.tick.creator)) {
        pthread_sigmask(SIG_SETMASK, &m.tick.creatorMask, nullptr);
    }
    removeTickSignal(m.tick);
}

void processorEntry(Machine::State* m, Program program) {
    pthread_setname_np(pthread_self(), "processor");
    {
        std::lock_guard lock(m->processor.mutex);
        m->processor.threadId = gettid();
        m->processor.processId = getpid();
        if (m->processor.clock == Clock::real) {
            m->processor.tickTimerError = startTickTimer(
                m->tick, m->timer.divisor.load(std::memory_order_relaxed), m->processor.threadId);
        }
    }
    if (m->processor.tickTimerError != 0) {
        // No clock, no viewer: a failed start-up, before the program's first step.
        {
            std::lock_guard lock(m->processor.mutex);
            m->processor.threadId = 0;
        }
        recordEnd(m->processor, NO_TICK_TIMER_STATUS);
        return;
    }
    setMachineSignalsBlocked(false);
    const int status = runProgram(program);
    setMachineSignalsBlocked(true);
    {
        // Under the mutex: a clock turning real from now on arms nothing.
        std::lock_guard lock(m->processor.mutex);
        stopTickTimer(m->tick);
        m->processor.threadId = 0;
    }
    recordEnd(m->processor, status);
}

void start(Machine::State& m, Program program) {
    m.processor.thread = std::thread(processorEntry, &m, program);
    m.processor.handle = m.processor.thread.native_handle();
}

void stop(Machine::State& m) {
    {
        std::lock_guard lock(m.processor.mutex);
        m.processor.switchedOff.store(true, std::memory_order_relaxed);
        if (!m.processor.ended) {
            pthread_kill(m.processor.handle, wakeSignal());
        }
    }
    m.processor.thread.join();
}

bool tickPending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, tickSignal()) == 1;
}

// At the fixed point: the timer stopped until input comes, then the ticks
// due caught up and the timer started again on its grid. Signals blocked.
void deferTicks(Machine::State& m, const sigset_t& during) {
    TickSignal& tick = m.tick;
    if (!tick.timerArmed.load(std::memory_order_acquire)) {
        return;  // no timer, no ticks to defer
    }
    const int64_t lastGrid = latestGridTick(tick, monotonicNs());
    const int64_t period = tick.periodNs.load(std::memory_order_relaxed);
    pauseTickTimer(tick);
    // A tick that came meanwhile is the grid's latest: it is still to run.
    if (tickPending() || !beginDeferral(m, lastGrid, period)) {
        resumeTickTimer(tick, lastGrid + period);
        return;
    }
    while (!deferralWoken(m)) {
        sigsuspend(&during);
    }
    resumeTickTimer(tick, catchUp(m));
}

// Virtual clock: one of the ticks runTicks asked for, or false when none is.
bool takeAskedTick(Processor& p) {
    std::lock_guard lock(p.mutex);
    if (p.ticksAsked == 0) {
        return false;
    }
    --p.ticksAsked;
    return true;
}

bool tickAsked(Processor& p) {
    std::lock_guard lock(p.mutex);
    return p.ticksAsked > 0;
}

// The tick signal to the processor (from itself, or from runTicks to an idle
// one): its handler runs in signal context, as the timer's would, as soon as
// the signal is unblocked there (at once when it is not blocked). Aimed by
// the ids kept at the thread's entry: pthread_kill would ask the kernel for
// the process's id again and block every signal around the call, every tick.
void raiseTick(const Processor& p) {
    tgkill(p.processId, p.threadId, tickSignal());
}

bool keyWaitingOrOff(const Machine::State& m) {
    return m.keyboard.count.load(std::memory_order_acquire) != 0 ||
           m.processor.switchedOff.load(std::memory_order_relaxed);
}

// Sleeps until a tick has run (real clock), runTicks has asked for one
// (virtual clock), or a key or the switch-off came. A stale wake (input
// that came as a deferral ended) ends nothing.
void sleepUntilTickOrKey(Machine::State& m, const sigset_t& during, uint64_t ticksBefore) {
    Processor& p = m.processor;
    do {
        sigsuspend(&during);
    } while (p.ticksDelivered.load(std::memory_order_relaxed) == ticksBefore &&
             !keyWaitingOrOff(m) && !tickAsked(p));
}

// A tick already asked for (by runTicks, or by the host's work for this idle
// point, run here first) is taken without sleeping: no thread is woken for
// it. A key that work entered answers first, as one entered while the
// processor sleeps. Otherwise the signals are blocked from the test to the
// wait, and sigsuspend unblocks them atomically, so a tick or key in between
// is never slept through.
void waitForTickOrKey(Machine::State& m) {
    Processor& p = m.processor;
    if (takeAskedTick(p) || (runIdleWork(p) && !keyWaitingOrOff(m) && takeAskedTick(p))) {
        raiseTick(p);
        return;
    }
    sigset_t previous;
    setMachineSignalsBlocked(true, &previous);
    uint64_t ticksBefore = p.ticksDelivered.load(std::memory_order_relaxed);
    if (!keyWaitingOrOff(m)) {
        bool tick;
        {
            // One test with the idle mark: runTicks wakes only an idle
            // processor.
            std::lock_guard lock(p.mutex);
            tick = p.ticksAsked > 0;
            if (tick) {
                --p.ticksAsked;
            } else {
                markIdle(p, true);
            }
        }
        if (!tick) {
            p.idleOrEnd.notify_all();
            sigset_t during = previous;
            sigdelset(&during, tickSignal());
            sigdelset(&during, wakeSignal());
            if (mayDefer(m)) {
                deferTicks(m, during);
                ticksBefore = p.ticksDelivered.load(std::memory_order_relaxed);
            }
            if (!keyWaitingOrOff(m)) {
                sleepUntilTickOrKey(m, during, ticksBefore);
            }
            bool handed;
            {
                std::lock_guard lock(p.mutex);
                handed = !p.idle;  // runTicks sent a tick (see ticksAsked)
                markIdle(p, false);
            }
            // Handed a tick by runTicks, the wait ends with it: it has run
            // in the sleep, or runs as the mask is restored below. Otherwise
            // one asked for meanwhile, unless a key came first (the key
            // answers now, the tick waits for the next wait).
            tick = !handed && !keyWaitingOrOff(m) && takeAskedTick(p);
        }
        if (tick) {
            raiseTick(p);  // pending until the mask is restored below
        }
    }
    noteWaitEnd(m, ticksBefore);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// A tick in between runs its handler and the sleep goes on
// (clock_nanosleep is async-signal-safe).
void waitForRetrace(Machine::State&, int64_t untilNs) {
    const timespec until{static_cast<time_t>(untilNs / 1000000000),
                         static_cast<long>(untilNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void timerReprogrammed(Machine::State& m, uint16_t divisor) {
    setTickTimer(m.tick, divisor);
}

// An idle processor sleeps in sigsuspend with the tick unblocked: the first
// tick asked for is sent to it there, as the real clock's timer sends its
// ticks, so its handler interrupts the wait and the same signal wakes the
// processor for the rest (no wake signal, no second signal). Handed a tick,
// it is idle no more: a second runTicks before it wakes adds to what it
// takes afterwards, and no wait sees two ticks.
void ticksAsked(Machine::State& m) {
    Processor& p = m.processor;
    if (p.idle) {
        --p.ticksAsked;
        p.idle = false;
        raiseTick(p);
    }
}

// Before the thread has entered, its entry arms the timer itself.
void clockTurnedReal(Machine::State& m) {
    if (m.processor.threadId != 0) {
        startTickTimer(m.tick, m.timer.divisor.load(std::memory_order_relaxed),
                       m.processor.threadId);
    }
}

void inputArrived(Machine::State& m) {
    if (m.processor.started && !m.processor.ended) {
        pthread_kill(m.processor.handle, wakeSignal());
    }
}

}  // namespace

const TickBackEnd& signalTicks() {
    static const TickBackEnd backEnd{
        powerOn,        powerOff,          start,      stop,         waitForTickOrKey,
        waitForRetrace, timerReprogrammed, ticksAsked, inputArrived, clockTurnedReal};
    return backEnd;
}

}  // namespace platform
