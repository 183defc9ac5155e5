// The processor: the thread the program runs on, its idle state in the
// keyboard-status service and the end of the program.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace platform {

struct Processor {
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
    bool started = false;
    bool idle = false;         // waiting in the keyboard-status service
    uint64_t idleEntries = 0;  // how often it began to wait
    bool ended = false;
    int exitStatus = -1;
    pid_t threadId = 0;         // the kernel's id of the thread, once it has entered
    Clock clock = Clock::real;  // in force: virtual turns real once
    // Set by the destructor: the next service call unwinds the program.
    std::atomic<bool> switchedOff{false};
};

// Thrown by a service call once the machine is switched off; caught at the
// processor thread's entry, never seen by the program's own catch clauses.
struct PowerOff {};

// True on the processor thread (set at its entry).
bool onProcessorThread();
// True while the tick signal handler runs on this thread.
bool inTickInterrupt();
void setInTickInterrupt(bool inside);

// Called on entry to every service: unwinds the program when switched off.
void checkPower(Processor& processor);

// Called on entry to every DOS service (function is its number, 3Dh ...),
// before checkPower. The tick interrupt may call none of them: the heap and
// the files take locks and allocate, and the end of the program cannot unwind
// the program that the interrupt stopped. From inside the interrupt it says
// which function on standard error and aborts the process.
void enterDosService(Processor& processor, uint8_t function);

void startProcessor(Machine::State& machine, Program program);
// From a host thread: the clock becomes real from now on (once only).
void switchToRealClock(Machine::State& machine);
// Ends a program still running and joins the thread.
void stopProcessor(Machine::State& machine);

}  // namespace platform
