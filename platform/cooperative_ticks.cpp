// The cooperative tick back end, for hosts with no signals and no threads:
// nothing interrupts the program. Where it waits for the machine (DOS 0Bh
// with no key, a read of 3DAh outside the retrace) it waits on the host until
// the next tick is due or input arrives, and a tick that has come due is
// delivered there, its handler run to completion before the service answers.
// At the fixed point the wait has no deadline until input comes
// (tick_deferral.h).
#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "platform/monotonic_clock.h"
#include "platform/state.h"
#include "platform/tick_back_end.h"

namespace platform {
namespace {

constexpr int64_t NO_DEADLINE = -1;

bool keyWaiting(const Machine::State& m) {
    return m.keyboard.count.load(std::memory_order_acquire) > 0;
}

bool switchedOff(const Machine::State& m) {
    return m.processor.switchedOff.load(std::memory_order_relaxed);
}

// Under run() the host's own wait. Under start() the processor's condition,
// which runTicks, enterKey and the switch-off notify.
void waitOnHost(Machine::State& m, int64_t untilNs, bool keyEndsWait) {
    if (m.settings.hostWait != nullptr) {
        m.settings.hostWait(untilNs);
        return;
    }
    Processor& p = m.processor;
    std::unique_lock lock(p.mutex);
    const auto woken = [&] {
        return p.ticksAsked > 0 || (keyEndsWait && keyWaiting(m)) || deferralWoken(m);
    };
    if (untilNs == NO_DEADLINE) {
        p.wake.wait(lock, woken);
    } else {
        p.wake.wait_for(lock, std::chrono::nanoseconds(untilNs - monotonicNs()), woken);
    }
}

int64_t tickPeriod(const Machine::State& m) {
    return tickPeriodNs(m.timer.divisor.load(std::memory_order_relaxed));
}

// In the main flow on the processor: virtual clock, a tick runTicks asked for;
// real clock, one whose time has passed. Ticks missed meanwhile are lost, as
// on a PC whose interrupt controller holds one request while it waits.
bool deliverDueTick(Machine::State& m) {
    if (!onProcessorThread() || inTickInterrupt()) {
        return false;  // ticks never nest, and reach the processor only
    }
    Processor& p = m.processor;
    if (m.settings.clock == Clock::virtual_) {
        std::lock_guard lock(p.mutex);
        if (p.ticksAsked == 0) {
            return false;
        }
        --p.ticksAsked;
    } else {
        const int64_t now = monotonicNs();
        if (now < p.nextTickNs) {
            return false;
        }
        p.nextTickNs += tickPeriod(m);
        if (p.nextTickNs <= now) {
            p.nextTickNs = now + tickPeriod(m);
        }
    }
    runTickInterrupt(m);
    return true;
}

int64_t nextTickDeadline(const Machine::State& m) {
    if (m.settings.clock == Clock::virtual_ || !onProcessorThread() || inTickInterrupt()) {
        return NO_DEADLINE;
    }
    return m.processor.nextTickNs;
}

// At the fixed point: a wait with no deadline until input comes, then the
// ticks due caught up and the next one due on the same grid. False when the
// machine is not there.
bool deferTicks(Machine::State& m) {
    Processor& p = m.processor;
    const int64_t period = tickPeriod(m);
    if (!onProcessorThread() || !beginDeferral(m, p.nextTickNs - period, period)) {
        return false;
    }
    while (!deferralWoken(m)) {
        waitOnHost(m, NO_DEADLINE, true);
    }
    p.nextTickNs = catchUp(m);
    return true;
}

// The host's work for this idle point first (Machine::runAtIdlePoints): a
// key it entered answers before the ticks it asked for, as one entered while
// the processor waits.
void waitForTickOrKey(Machine::State& m) {
    Processor& p = m.processor;
    bool idle = false;
    uint64_t ticksBefore = p.ticksDelivered.load(std::memory_order_relaxed);
    const bool keyFromWork = runIdleWork(p) && keyWaiting(m);
    while (!keyFromWork && !deliverDueTick(m) && !keyWaiting(m) && !switchedOff(m)) {
        if (!idle) {
            {
                std::lock_guard lock(p.mutex);
                markIdle(p, true);
            }
            p.idleOrEnd.notify_all();
            idle = true;
        }
        if (mayDefer(m) && deferTicks(m)) {
            ticksBefore = p.ticksDelivered.load(std::memory_order_relaxed);
            continue;  // the catch-up's ticks do not end the wait
        }
        waitOnHost(m, nextTickDeadline(m), true);
    }
    noteWaitEnd(m, ticksBefore);
    if (idle) {
        std::lock_guard lock(p.mutex);
        markIdle(p, false);
    }
}

void waitForRetrace(Machine::State& m, int64_t untilNs) {
    while (monotonicNs() < untilNs && !switchedOff(m)) {
        deliverDueTick(m);
        const int64_t tick = nextTickDeadline(m);
        waitOnHost(m, tick == NO_DEADLINE ? untilNs : std::min(untilNs, tick), false);
    }
}

void timerReprogrammed(Machine::State& m, uint16_t divisor) {
    m.processor.nextTickNs = monotonicNs() + tickPeriodNs(divisor);
}

void startClock(Machine::State& m) {
    m.processor.nextTickNs = monotonicNs() + tickPeriod(m);
}

void processorEntry(Machine::State* m, Program program) {
    pthread_setname_np(pthread_self(), "processor");
    startClock(*m);
    recordEnd(m->processor, runProgram(program));
}

void start(Machine::State& m, Program program) {
    m.processor.thread = std::thread(processorEntry, &m, program);
}

void stop(Machine::State& m) {
    {
        std::lock_guard lock(m.processor.mutex);
        m.processor.switchedOff.store(true, std::memory_order_relaxed);
    }
    m.processor.wake.notify_all();
    if (m.processor.thread.joinable()) {
        m.processor.thread.join();
    }
}

void ticksAsked(Machine::State& m) {
    m.processor.wake.notify_all();
}

void inputArrived(Machine::State& m) {
    m.processor.wake.notify_all();
}

void nothing(Machine::State&) {}

}  // namespace

int runCooperatively(Machine::State& m, Program program) {
    startClock(m);
    const int status = runProgram(program);
    recordEnd(m.processor, status);
    return status;
}

const TickBackEnd& cooperativeTicks() {
    static const TickBackEnd backEnd{
        nothing,        nothing,           start,      stop,         waitForTickOrKey,
        waitForRetrace, timerReprogrammed, ticksAsked, inputArrived, nothing};
    return backEnd;
}

}  // namespace platform
