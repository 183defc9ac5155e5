#include "platform/processor.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/state.h"

namespace platform {
namespace {

// Both are read inside the tick signal handler: the initial-exec model makes
// each access a fixed offset from the thread pointer, never a call into the
// dynamic loader that might allocate.
//
// Set once at the processor thread's entry; read by the services and the
// tick signal handler on the same thread.
[[gnu::tls_model("initial-exec")]] thread_local bool processorThread = false;
// Set by the tick signal handler around the INT 1Ch handler; read by the
// services on the same thread.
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

void processorEntry(Machine::State* m, Program program) {
    processorThread = true;
    pthread_setname_np(pthread_self(), "processor");
    {
        std::lock_guard lock(m->processor.mutex);
        m->processor.threadId = gettid();
        if (m->processor.clock == Clock::real) {
            startTickTimer(m->tick, m->timer.divisor.load(std::memory_order_relaxed),
                           m->processor.threadId);
        }
    }
    setMachineSignalsBlocked(false);
    int status = -1;
    try {
        const int result = program();
        pc::dos::exitProgram(static_cast<uint8_t>(result & 0xFF));
    } catch (const ProgramExit& exit) {
        status = exit.status;
    } catch (const PowerOff&) {
        // switched off: no status
    }
    setMachineSignalsBlocked(true);
    {
        // With the end, under the mutex: a clock turning real now finds the
        // program ended and arms nothing.
        std::lock_guard lock(m->processor.mutex);
        stopTickTimer(m->tick);
        m->processor.ended = true;
        m->processor.idle = false;
        m->processor.exitStatus = status;
    }
    m->processor.idleOrEnd.notify_all();
    m->processor.end.notify_all();
}

}  // namespace

bool onProcessorThread() {
    return processorThread;
}
bool inTickInterrupt() {
    return tickInterrupt != 0;
}
void setInTickInterrupt(bool inside) {
    tickInterrupt = inside ? 1 : 0;
}

void checkPower(Processor& processor) {
    if (processorThread && tickInterrupt == 0 &&
        processor.switchedOff.load(std::memory_order_relaxed)) {
        throw PowerOff{};
    }
}

void enterDosService(Processor& processor, uint8_t function) {
    if (tickInterrupt != 0) {
        abortDosCallInInterrupt(function);
    }
    checkPower(processor);
}

void startProcessor(Machine::State& m, Program program) {
    std::lock_guard lock(m.processor.mutex);
    if (m.processor.started) {
        throw std::logic_error("the machine runs one program only");
    }
    m.processor.started = true;
    m.processor.thread = std::thread(processorEntry, &m, program);
    m.processor.handle = m.processor.thread.native_handle();
}

void switchToRealClock(Machine::State& m) {
    std::lock_guard lock(m.processor.mutex);
    if (m.processor.clock == Clock::real) {
        return;
    }
    m.processor.clock = Clock::real;
    m.retrace.clock.store(Clock::real, std::memory_order_relaxed);
    // Before the thread's entry, the entry arms the timer itself.
    if (m.processor.threadId != 0 && !m.processor.ended) {
        startTickTimer(m.tick, m.timer.divisor.load(std::memory_order_relaxed),
                       m.processor.threadId);
    }
}

void stopProcessor(Machine::State& m) {
    {
        std::lock_guard lock(m.processor.mutex);
        if (!m.processor.started) {
            return;
        }
        m.processor.switchedOff.store(true, std::memory_order_relaxed);
        if (!m.processor.ended) {
            pthread_kill(m.processor.handle, wakeSignal());
        }
    }
    m.processor.thread.join();
}

}  // namespace platform
