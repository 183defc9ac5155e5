// Deferred ticks on the real clock. Once a tick finds the machine at a fixed
// point (the mouse answering what it answered the tick before, buttons up,
// no press latched, no key waiting, and the main flow back in the
// keyboard-status wait with nothing done in between), every further tick
// would rewrite the program's state with its own value, save a countdown of
// the handler's that FULL_CATCH_UP_TICKS ticks bring to 0. So a back end may
// stop its tick source there and sleep until input comes; then, before the
// input is taken, it runs the ticks that were due on the old grid (the last
// FULL_CATCH_UP_TICKS in full with the mouse answering its last answer, the
// rest only counted, their trace lines repeated) and goes on on the same
// grid. Counters the host reads meanwhile count the grid's ticks.
//
// The processor thread keeps the account of the last tick and of the main
// flow (from the tick interrupt too: plain stores only); the host's input
// ends a deferral through wakeFromDeferral.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"
#include "platform/trace.h"

namespace platform {

// Ticks run in full at the end of a catch-up: one more than the viewer's
// hold-off after a followed link (16 ticks), the only countdown its handler
// keeps.
constexpr int FULL_CATCH_UP_TICKS = 17;

struct TickDeferral {
    // The processor's account: the latest tick and the wait it ended.
    struct Tick {
        bool still = false;         // answered as the tick before it did, buttons up
        uint64_t answerBefore = 0;  // function 3's last answer when it began
        uint64_t answers = 0;
        uint64_t endOfInterrupts = 0;
        uint64_t traceStart = 0;  // its first trace record
        uint64_t traceEnd = 0;    // one past its last
    } lastTick;
    // At the end of the latest wait for a tick or key: whether exactly one
    // tick ended it, and the counts then.
    bool waitEndedByTick = false;
    uint64_t ticksAtWaitEnd = 0;
    uint64_t serviceEntriesAtWaitEnd = 0;

    // What the host sees, under a sequence count (odd while it changes).
    std::atomic<uint64_t> sequence{0};
    // The grid time of the last tick delivered, while deferred; 0 otherwise.
    std::atomic<int64_t> lastGridNs{0};
    std::atomic<int64_t> periodNs{0};
    // When the input that ends the deferral came; 0 before it has.
    std::atomic<int64_t> wokenAtNs{0};
    // The counters when the deferral began, and what one tick adds to them.
    std::atomic<uint64_t> baseTicks{0}, baseAnswers{0}, baseEndOfInterrupts{0};
    std::atomic<uint64_t> answersPerTick{0}, endOfInterruptsPerTick{0};
    // Told when the ticks are taken up again (Machine::onTicksResumed).
    std::atomic<void (*)(void*)> resumed{nullptr};
    std::atomic<void*> resumedContext{nullptr};
    // The trace records of one still tick and then of the main flow up to
    // the wait: what every tick counted adds to the trace (the processor's).
    TraceRecord segment[Trace::MAX_REPEATED];
    uint64_t segmentLength = 0;
    uint64_t segmentTickLength = 0;
};

// From the tick interrupt, around the handler.
void noteTickStart(Machine::State& m);
void noteTickEnd(Machine::State& m);
// At the end of every wait for a tick or key; ticksBefore as at its start.
void noteWaitEnd(Machine::State& m, uint64_t ticksBefore);

// At the start of a wait for a tick or key: whether the machine may be at
// the fixed point (cheap; beginDeferral looks again).
bool mayDefer(const Machine::State& m);
// Then, with no tick able to come in between (signals blocked, or none
// delivered meanwhile): publishes a deferral from the grid tick lastGridNs
// when the machine is at the fixed point, and says whether it did. The
// caller has stopped its tick source and starts it again when this says no.
bool beginDeferral(Machine::State& m, int64_t lastGridNs, int64_t periodNs);
// A deferral's input has come (or the machine is switched off).
bool deferralWoken(const Machine::State& m);
// Runs the ticks due by the input's time as above and ends the deferral;
// the grid time of the next tick. Switched off: only ends it.
int64_t catchUp(Machine::State& m);

// From the host's input calls, after the input is in place: true when it
// ended a deferral (the caller wakes the processor).
bool wakeFromDeferral(Machine::State& m);

// The host's counters: what the grid's ticks have made of them.
uint64_t ticksSeen(const Machine::State& m);
uint64_t answersSeen(const Machine::State& m);
uint64_t endOfInterruptsSeen(const Machine::State& m);

}  // namespace platform
