#include "platform/processor.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/state.h"
#include "platform/tick_deferral.h"

namespace platform {
namespace {

// Both are read inside the tick signal handler: the initial-exec model makes
// each access a fixed offset from the thread pointer, never a call into the
// dynamic loader that might allocate.
//
// Set while a program runs on the thread; read by the services and the tick
// interrupt on the same thread.
[[gnu::tls_model("initial-exec")]] thread_local bool processorThread = false;
// Set by the tick interrupt around the INT 1Ch handler; read by the services
// on the same thread.
[[gnu::tls_model("initial-exec")]] thread_local volatile sig_atomic_t tickInterrupt = 0;

// write() and abort() only: this runs inside the signal handler.
[[noreturn]] void abortDosCallInInterrupt(uint8_t function) {
    static const char HEX[] = "0123456789ABCDEF";
    char message[] = "folio: DOS ..h called from the tick interrupt\n";
    message[11] = HEX[function >> 4];
    message[12] = HEX[function & 0x0F];
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
    std::abort();
}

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

void enterService(Processor& processor) {
    if (processorThread && tickInterrupt == 0) {
        ++processor.serviceEntries;
    }
    checkPower(processor);
}

void enterDosService(Processor& processor, uint8_t function) {
    if (tickInterrupt != 0) {
        abortDosCallInInterrupt(function);
    }
    enterService(processor);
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

bool runIdleWork(Processor& processor) {
    const std::function<int()>* work = nullptr;
    bool clockVirtual = false;
    {
        std::lock_guard lock(processor.mutex);
        if (processor.ticksAsked > 0 || processor.idleWork == nullptr) {
            return false;
        }
        work = processor.idleWork;
        clockVirtual = processor.clock == Clock::virtual_;
    }
    int ticks = 0;
    std::exception_ptr failure;
    if (clockVirtual) {  // a clock turned real ends the work: the host goes on with it
        try {
            ticks = (*work)();
        } catch (...) {
            failure = std::current_exception();  // never into the program: the host's
        }
    }
    {
        std::lock_guard lock(processor.mutex);
        if (ticks > 0) {
            processor.ticksAsked += ticks;
            return true;
        }
        processor.idleWork = nullptr;
        processor.idleWorkFailure = failure;
    }
    processor.idleOrEnd.notify_all();
    return true;
}

void recordEnd(Processor& processor, int status) {
    {
        std::lock_guard lock(processor.mutex);
        processor.ended = true;
        processor.idle = false;
        processor.exitStatus = status;
    }
    processor.idleOrEnd.notify_all();
    processor.end.notify_all();
}

void runTickInterrupt(Machine::State& m) {
    noteTickStart(m);
    m.processor.ticksDelivered.fetch_add(1, std::memory_order_relaxed);
    const pc::InterruptHandler handler =
        m.vectors.offset[TICK_VECTOR].load(std::memory_order_relaxed);
    if (handler != nullptr) {
        tickInterrupt = 1;
        handler();
        tickInterrupt = 0;
    }
    noteTickEnd(m);
    m.processor.ticksRun.fetch_add(1, std::memory_order_release);
}

}  // namespace platform
