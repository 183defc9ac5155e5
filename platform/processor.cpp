#include "platform/processor.h"

#include <signal.h>

#include "platform/state.h"

namespace platform {
namespace {

// Set while a program runs on the thread; read by the services and the tick
// interrupt on the same thread.
thread_local bool processorThread = false;
// Set by the tick interrupt around the INT 1Ch handler; read by the services
// on the same thread.
thread_local volatile sig_atomic_t tickInterrupt = 0;

}  // namespace

bool onProcessorThread() {
    return processorThread;
}
bool inTickInterrupt() {
    return tickInterrupt != 0;
}

void checkPower(Processor& processor) {
    if (processorThread && tickInterrupt == 0 &&
        processor.switchedOff.load(std::memory_order_relaxed)) {
        throw PowerOff{};
    }
}

int runProgram(Program program) {
    processorThread = true;
    int status = -1;
    try {
        const int result = program();
        pc::dos::exitProgram(static_cast<uint8_t>(result & 0xFF));
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const PowerOff&) {
        // switched off: no status
    }
    processorThread = false;
    return status;
}

void recordEnd(Processor& processor, int status) {
    {
        std::lock_guard lock(processor.mutex);
        processor.ended = true;
        processor.idle = false;
        processor.exitStatus = status;
    }
    processor.changed.notify_all();
}

void runTickInterrupt(Machine::State& m) {
    m.processor.ticksDelivered.fetch_add(1, std::memory_order_relaxed);
    const pc::InterruptHandler handler =
        m.vectors.offset[TICK_VECTOR].load(std::memory_order_relaxed);
    if (handler != nullptr) {
        tickInterrupt = 1;
        handler();
        tickInterrupt = 0;
    }
}

}  // namespace platform
