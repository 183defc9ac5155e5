#include "platform/screen_account.h"

#include "platform/state.h"

namespace platform {

ScreenChanges takeScreenChanges(Machine::State& m) {
    ScreenAccount& account = m.screen;
    const Processor& p = m.processor;
    // The counts first (acquires): whatever they say has ended is in memory.
    const uint64_t waitSequence = p.waitSequence.load(std::memory_order_acquire);
    const uint64_t ticksRun = p.ticksRun.load(std::memory_order_acquire);
    const uint64_t ticksStarted = p.ticksDelivered.load(std::memory_order_acquire);
    const uint64_t generation = displayGeneration(m.video);
    uint8_t positions = m.video.positionsSelected.exchange(0, std::memory_order_acq_rel);
    const uint8_t inForce =
        static_cast<uint8_t>(1u << m.video.windowPosition.load(std::memory_order_acquire));

    // Waiting in the keyboard-status service, no tick running: whatever ran
    // since the last look selected the positions it drew through.
    const bool quiet = waitSequence % 2 == 1 && ticksStarted == ticksRun;
    positions |= account.stillBeingWritten;
    if (!account.looked || !quiet) {
        positions |= inForce;
    }
    ScreenChanges changes;
    changes.modeOrColours = !account.looked || generation != account.generation;
    changes.positions = positions;

    account.looked = true;
    account.generation = generation;
    account.stillBeingWritten = quiet ? 0 : inForce;
    return changes;
}

}  // namespace platform
