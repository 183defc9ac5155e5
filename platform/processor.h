// The processor: where the program runs, its idle state in the
// keyboard-status service and the end of the program. Shared by both tick
// back ends.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace platform {

// The status of a program that could not start for want of a tick timer, as
// a program's own failed start-up.
constexpr int NO_TICK_TIMER_STATUS = 255;

struct Processor {
    // The program's own thread under Machine::start; unused under run().
    std::thread thread;
    // The thread's handle, for the tick and wake signals: set by start()
    // under the mutex before any host call may signal it.
    pthread_t handle{};
    std::mutex mutex;  // guards the fields below
    // Notified at every idle entry and at the end: for the host calls that
    // wait for idle (waitUntilIdle, the virtual clock's runTicks).
    std::condition_variable idleOrEnd;
    // Notified at the end only: a host thread waiting for the program's end
    // does not wake on the idle entry of every tick.
    std::condition_variable end;
    // Cooperative ticks under start(): notified by runTicks, enterKey and the
    // switch-off, for the processor waiting on its own.
    std::condition_variable wake;
    bool started = false;
    bool idle = false;         // waiting in the keyboard-status service
    uint64_t idleEntries = 0;  // how often it began to wait
    bool ended = false;
    int exitStatus = -1;
    // The clock in force: the settings' at power-on; virtual turns real once
    // (Machine::switchToRealClock).
    Clock clock = Clock::real;
    // Signal ticks: the kernel's id of the processor thread while it runs
    // the program (0 before and after), for a timer aimed at it.
    pid_t threadId = 0;
    // And the process's, with it: the virtual clock's tick is aimed at the
    // processor by the two ids, one system call.
    pid_t processId = 0;
    // errno of a tick timer the system would not give at start; the program
    // then never runs and ends with NO_TICK_TIMER_STATUS.
    int tickTimerError = 0;
    // Virtual clock: ticks asked for by runTicks and not yet delivered. The
    // processor takes one each time it would wait in the keyboard-status
    // service, so a run of ticks costs the host one hand-off, not one a tick.
    int ticksAsked = 0;
    // Virtual clock: the host's work for the processor's idle points
    // (Machine::runAtIdlePoints), run on the processor where it would wait
    // with no tick asked for; null when there is none. What it threw, for
    // the host to throw again.
    const std::function<int()>* idleWork = nullptr;
    std::exception_ptr idleWorkFailure;
    // Ticks that reached the handler: written by the tick interrupt, read by
    // the host.
    std::atomic<uint64_t> ticksDelivered{0};
    // Ticks whose handler has finished (a release after its drawing), and
    // the idle waits: odd while the processor waits in the keyboard-status
    // service. For the host's account of screen changes.
    std::atomic<uint64_t> ticksRun{0};
    std::atomic<uint64_t> waitSequence{0};
    // Set by the destructor: the next service call unwinds the program.
    std::atomic<bool> switchedOff{false};
    // Cooperative ticks, real clock: when the next tick is due (monotonic
    // ns). The processor only.
    int64_t nextTickNs = 0;
    // Service calls the main flow has made: the processor only (deferred
    // ticks need the main flow to have done nothing but wait).
    uint64_t serviceEntries = 0;
};

// Thrown by a service call once the machine is switched off; caught where
// the program was started, never seen by the program's own catch clauses.
struct PowerOff {};

// True on the processor (set while the program runs on the thread).
bool onProcessorThread();
// True while the tick interrupt's handler runs on this thread.
bool inTickInterrupt();

// Unwinds the program when switched off.
void checkPower(Processor& processor);
// Called on entry to every service: counts the main flow's calls, then
// checkPower.
void enterService(Processor& processor);

// Called on entry to every DOS service (function is its number, 3Dh ...),
// as enterService. The tick interrupt may call none of them: the heap and
// the files take locks and allocate, and the end of the program cannot unwind
// the program that the interrupt stopped. From inside the interrupt it says
// which function on standard error and aborts the process.
void enterDosService(Processor& processor, uint8_t function);

// Runs the program on the calling thread, which is the processor meanwhile;
// its status, or -1 when switched off.
int runProgram(Program program);
// The processor begins or ends its idle wait (with the mutex held).
inline void markIdle(Processor& processor, bool idle) {
    processor.idle = idle;
    processor.waitSequence.fetch_add(1, std::memory_order_release);
    if (idle) {
        ++processor.idleEntries;
    }
}

// In the keyboard-status wait, before any tick is taken: with no tick asked
// for, runs the host's work for the idle point there (without the mutex),
// which asks for the next ticks or, at its end, wakes the host. True when
// there was work (it may have entered a key).
bool runIdleWork(Processor& processor);

// Records the end and wakes the host's waits.
void recordEnd(Processor& processor, int status);
// The tick interrupt: runs the handler at the INT 1Ch vector to completion.
// Async-signal-safe.
void runTickInterrupt(Machine::State& m);

}  // namespace platform
