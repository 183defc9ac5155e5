#include "platform/tick_deferral.h"

#include <thread>

#include "platform/monotonic_clock.h"
#include "platform/state.h"

namespace platform {
namespace {

constexpr auto RELAXED = std::memory_order_relaxed;
constexpr auto RELEASE = std::memory_order_release;
constexpr auto ACQUIRE = std::memory_order_acquire;
constexpr int BX_SHIFT = 32;

// The host's view changes under the sequence count: odd while it does. The
// changes are release stores, so a host that reads one (an acquire) reads
// the odd count after it, and tries again.
template <typename Change>
void publish(TickDeferral& d, Change change) {
    d.sequence.store(d.sequence.load(RELAXED) + 1, RELAXED);
    change();
    d.sequence.store(d.sequence.load(RELAXED) + 1, RELEASE);
}

void endDeferral(TickDeferral& d) {
    publish(d, [&] {
        d.lastGridNs.store(0, RELEASE);
        d.wokenAtNs.store(0, RELEASE);
    });
}

// A counter as the host sees it: while deferred, its value at the start
// plus what the grid's ticks up to now (or up to the input that woke the
// machine) add.
uint64_t seen(const Machine::State& m, const std::atomic<uint64_t>& counter,
              const std::atomic<uint64_t> TickDeferral::*base,
              const std::atomic<uint64_t> TickDeferral::*perTick) {
    const TickDeferral& d = m.deferral;
    for (;;) {
        const uint64_t sequence = d.sequence.load(ACQUIRE);
        if (sequence % 2 != 0) {
            std::this_thread::yield();  // the processor is changing it: a few stores
            continue;
        }
        const int64_t lastGrid = d.lastGridNs.load(ACQUIRE);
        uint64_t value = counter.load(RELAXED);
        if (lastGrid != 0) {
            const int64_t woken = d.wokenAtNs.load(ACQUIRE);
            const int64_t until = woken != 0 ? woken : monotonicNs();
            const int64_t ticks =
                until > lastGrid ? (until - lastGrid) / d.periodNs.load(ACQUIRE) : 0;
            const uint64_t each = perTick == nullptr ? 1 : (d.*perTick).load(ACQUIRE);
            value = (d.*base).load(ACQUIRE) + static_cast<uint64_t>(ticks) * each;
        }
        if (d.sequence.load(RELAXED) == sequence) {
            return value;
        }
    }
}

}  // namespace

void noteTickStart(Machine::State& m) {
    TickDeferral::Tick& tick = m.deferral.lastTick;
    tick.answers = m.mouse.statusAnswers.load(RELAXED);
    tick.endOfInterrupts = m.pic.endOfInterrupts.load(RELAXED);
    tick.traceStart = m.trace.recorded();
    tick.answerBefore = m.mouse.lastAnswer.load(RELAXED);
}

void noteTickEnd(Machine::State& m) {
    TickDeferral::Tick& tick = m.deferral.lastTick;
    tick.answers = m.mouse.statusAnswers.load(RELAXED) - tick.answers;
    tick.endOfInterrupts = m.pic.endOfInterrupts.load(RELAXED) - tick.endOfInterrupts;
    tick.traceEnd = m.trace.recorded();
    const uint64_t answer = m.mouse.lastAnswer.load(RELAXED);
    const bool buttonsUp = static_cast<uint16_t>(answer >> BX_SHIFT) == 0;
    tick.still = tick.answers > 0 && answer != 0 && answer == tick.answerBefore && buttonsUp;
}

void noteWaitEnd(Machine::State& m, uint64_t ticksBefore) {
    TickDeferral& d = m.deferral;
    d.ticksAtWaitEnd = m.processor.ticksDelivered.load(RELAXED);
    d.waitEndedByTick = d.ticksAtWaitEnd == ticksBefore + 1;
    d.serviceEntriesAtWaitEnd = m.processor.serviceEntries;
}

// The main flow has only asked for the keyboard status again since a still
// tick ended its last wait.
bool mayDefer(const Machine::State& m) {
    const TickDeferral& d = m.deferral;
    const Processor& p = m.processor;
    return m.retrace.clock.load(RELAXED) == Clock::real && d.waitEndedByTick && d.lastTick.still &&
           p.serviceEntries == d.serviceEntriesAtWaitEnd + 1 &&
           p.ticksDelivered.load(RELAXED) == d.ticksAtWaitEnd;
}

bool beginDeferral(Machine::State& m, int64_t lastGridNs, int64_t periodNs) {
    TickDeferral& d = m.deferral;
    const Processor& p = m.processor;
    if (!mayDefer(m) || lastGridNs <= 0 || periodNs <= 0) {
        return false;
    }
    if (m.trace.enabled()) {
        const uint64_t end = m.trace.recorded();
        if (end - d.lastTick.traceStart > Trace::MAX_REPEATED) {
            return false;
        }
        m.trace.copyRecent(d.lastTick.traceStart, end, d.segment);
        d.segmentLength = end - d.lastTick.traceStart;
        d.segmentTickLength = d.lastTick.traceEnd - d.lastTick.traceStart;
    }
    publish(d, [&] {
        d.wokenAtNs.store(0, RELEASE);
        d.periodNs.store(periodNs, RELEASE);
        d.baseTicks.store(p.ticksDelivered.load(RELAXED), RELEASE);
        d.baseAnswers.store(m.mouse.statusAnswers.load(RELAXED), RELEASE);
        d.baseEndOfInterrupts.store(m.pic.endOfInterrupts.load(RELAXED), RELEASE);
        d.answersPerTick.store(d.lastTick.answers, RELEASE);
        d.endOfInterruptsPerTick.store(d.lastTick.endOfInterrupts, RELEASE);
        d.lastGridNs.store(lastGridNs, std::memory_order_seq_cst);
    });
    // Sequentially consistent, as the host's input and its look at the
    // deferral (wakeFromDeferral): input put in place before the deferral is
    // seen here, input after it sees the deferral and wakes the processor.
    if (m.keyboard.count.load(std::memory_order_seq_cst) > 0 || !mouseAtRest(m.mouse) ||
        p.switchedOff.load(RELAXED)) {
        endDeferral(d);
        return false;
    }
    return true;
}

// A wake that came as a deferral ended is stale: only a deferral's counts.
bool deferralWoken(const Machine::State& m) {
    const TickDeferral& d = m.deferral;
    return (d.lastGridNs.load(ACQUIRE) != 0 && d.wokenAtNs.load(ACQUIRE) != 0) ||
           m.processor.switchedOff.load(RELAXED);
}

int64_t catchUp(Machine::State& m) {
    TickDeferral& d = m.deferral;
    const int64_t lastGrid = d.lastGridNs.load(RELAXED);
    const int64_t period = d.periodNs.load(RELAXED);
    const int64_t woken = d.wokenAtNs.load(std::memory_order_acquire);
    if (woken == 0) {  // switched off
        endDeferral(d);
        return lastGrid + period;
    }
    const int64_t due = woken > lastGrid ? (woken - lastGrid) / period : 0;
    const int64_t counted = due > FULL_CATCH_UP_TICKS ? due - FULL_CATCH_UP_TICKS : 0;
    const uint64_t times = static_cast<uint64_t>(counted);
    m.processor.ticksDelivered.fetch_add(times, RELAXED);
    m.processor.ticksRun.fetch_add(times, std::memory_order_release);
    m.mouse.statusAnswers.fetch_add(times * d.lastTick.answers, RELAXED);
    m.pic.endOfInterrupts.fetch_add(times * d.lastTick.endOfInterrupts, RELAXED);
    m.trace.repeat(d.segment, d.segmentLength, times);
    // The main flow's lines after each tick stand for the passes of its loop
    // that a wait with no input would have made.
    m.mouse.repeatingLastAnswer.store(true, RELAXED);
    for (int64_t i = counted; i < due; ++i) {
        runTickInterrupt(m);
        m.trace.repeat(d.segment + d.segmentTickLength, d.segmentLength - d.segmentTickLength, 1);
    }
    m.mouse.repeatingLastAnswer.store(false, RELAXED);
    endDeferral(d);
    if (auto* wake = d.resumed.load(std::memory_order_acquire)) {
        wake(d.resumedContext.load(RELAXED));
    }
    return lastGrid + (due + 1) * period;
}

bool wakeFromDeferral(Machine::State& m) {
    TickDeferral& d = m.deferral;
    if (d.lastGridNs.load(std::memory_order_seq_cst) == 0) {
        return false;
    }
    int64_t none = 0;
    return d.wokenAtNs.compare_exchange_strong(none, monotonicNs(), std::memory_order_acq_rel);
}

uint64_t ticksSeen(const Machine::State& m) {
    return seen(m, m.processor.ticksDelivered, &TickDeferral::baseTicks, nullptr);
}

uint64_t answersSeen(const Machine::State& m) {
    return seen(m, m.mouse.statusAnswers, &TickDeferral::baseAnswers,
                &TickDeferral::answersPerTick);
}

uint64_t endOfInterruptsSeen(const Machine::State& m) {
    return seen(m, m.pic.endOfInterrupts, &TickDeferral::baseEndOfInterrupts,
                &TickDeferral::endOfInterruptsPerTick);
}

}  // namespace platform
