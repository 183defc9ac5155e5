// The machine's lifecycle and what the host and the tests see of it.
#include "platform/machine.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/state.h"

namespace platform {

// Null when no machine exists, which is how the constructor enforces one at a time. The destructor
// clears it only after the program has been stopped, so a program running until then still finds
// its machine.
std::atomic<Machine::State*> currentMachine{nullptr};

Machine::Machine(const Settings& settings) {
    if (currentMachine.load() != nullptr) {
        throw std::logic_error("only one Machine may exist at a time");
    }
    state_ = std::make_unique<State>(settings, tickBackEnd(settings.ticks));
    State& m = *state_;
    if (!openDisplayMemory(m.video)) {
        // Memory the system did not give: the viewer cannot start.
        const int error = errno != 0 ? errno : ENOMEM;
        // A constructor that throws gets no destructor call, so whatever was opened of the display
        // memory is given back here. errno was saved first because this call may change it.
        closeDisplayMemory(m.video);
        throw std::system_error(error, std::generic_category(), "cannot set up the display memory");
    }
    m.ticks.powerOn(m);
    m.video.vesaPresent = settings.vesaPresent;
    m.mouse.present = settings.mousePresent;
    startRetraceClock(m.retrace, settings.clock);
    m.processor.clock = settings.clock;
    resetVectors(m.vectors);
    openDosDirectory(m.files, settings.directory,
                     m.settings.servedFile ? &*m.settings.servedFile : nullptr);
    m.output.fd = settings.standardOutputFd;
    m.heap.limitBytes = settings.heapBytes;
    currentMachine.store(&m, std::memory_order_release);
}

Machine::~Machine() {
    State& m = *state_;
    bool started;
    {
        std::lock_guard lock(m.processor.mutex);
        started = m.processor.started;
    }
    // After no start, or a start that threw, there is no processor to stop.
    if (started) {
        m.ticks.stop(m);
    }
    currentMachine.store(nullptr, std::memory_order_release);
    m.ticks.powerOff(m);
    closeDosFiles(m.files);
    releaseAllBlocks(m.heap);
    closeDisplayMemory(m.video);
    state_.reset();  // the trace's writer finishes its lines here
}

const Settings& Machine::settings() const {
    return state_->settings;
}

namespace {

// Call with the mutex held. started stays set after the program has ended, so a second start or
// run throws even then; only a failed start clears it.
void claimProcessor(Processor& processor) {
    if (processor.started) {
        throw std::logic_error("the machine runs one program only");
    }
    processor.started = true;
}

}  // namespace

void Machine::start(Program program) {
    State& m = *state_;
    std::lock_guard lock(m.processor.mutex);
    claimProcessor(m.processor);
    try {
        // The mutex is held from the claim to the end of the attempt, so no other thread sees
        // started set for a start that then fails.
        m.ticks.start(m, program);
    } catch (...) {
        // No processor thread (none could be made): nothing to stop later.
        m.processor.started = false;
        throw;
    }
}

int Machine::run(Program program) {
    State& m = *state_;
    if (m.settings.ticks != Ticks::cooperative) {
        throw std::logic_error("only cooperative ticks run the program on the host's thread");
    }
    {
        // Locked for the claim only: the program runs on this thread, and input entered from
        // within hostWait takes the same mutex in wakeProcessor, which would deadlock if it were
        // still held.
        std::lock_guard lock(m.processor.mutex);
        claimProcessor(m.processor);
    }
    return runCooperatively(m, program);
}

bool Machine::waitUntilIdle() {
    Processor& p = state_->processor;
    std::unique_lock lock(p.mutex);
    if (!p.started) {
        return false;
    }
    p.idleOrEnd.wait(lock, [&] { return p.ended || p.idle; });
    return !p.ended;
}

namespace {

// The processor goes idle only once no tick is asked for, so idle with none
// left is idle after the last of those asked for. With the mutex held.
bool ticksDoneOrEnded(const Processor& p) {
    return p.ended || (p.idle && p.ticksAsked == 0);
}

// Virtual clock, the processor running, with the mutex held.
void askTicks(Machine::State& m, int n) {
    m.processor.ticksAsked += n;
    m.ticks.ticksAsked(m);
}

}  // namespace

void Machine::runTicks(int n) {
    Processor& p = state_->processor;
    std::unique_lock lock(p.mutex);
    if (!p.started || n <= 0) {
        return;
    }
    if (p.clock == Clock::real) {
        // The divisor is read once, so a rate changed during the sleep does not alter its length.
        // At divisor 0 (65,536) a PC timer ticks about every 54.9 ms, so n = 18 sleeps about 0.99
        // s.
        const auto span = std::chrono::nanoseconds(tickPeriodNs(timerDivisor())) * n;
        p.end.wait_for(lock, span, [&] { return p.ended; });
        return;
    }
    if (p.ended) {
        return;
    }
    askTicks(*state_, n);
    p.idleOrEnd.wait(lock, [&] { return ticksDoneOrEnded(p); });
}

void Machine::runAtIdlePoints(const std::function<int()>& work) {
    Processor& p = state_->processor;
    std::unique_lock lock(p.mutex);
    if (!p.started || p.clock == Clock::real) {
        return;
    }
    p.idleOrEnd.wait(lock, [&] { return ticksDoneOrEnded(p); });
    if (p.ended) {
        return;
    }
    // Unlocked because work may enter keys or move the mouse, and those calls take this mutex in
    // wakeProcessor.
    lock.unlock();
    const int ticks = work();  // the processor waits meanwhile, as for any input
    lock.lock();
    // The checks made before the unlock may be stale: while work ran, the program can have ended
    // or another thread turned the clock real.
    if (ticks <= 0 || p.ended || p.clock == Clock::real) {
        return;
    }
    // The processor gets a pointer to the caller's own function object, not a copy, so this call
    // must not return before the pointer is cleared: when the work is done, or below when the
    // program has ended first.
    p.idleWork = &work;
    askTicks(*state_, ticks);
    // Being idle with no ticks left is not enough here, since that is just when the processor
    // calls work again.
    p.idleOrEnd.wait(lock, [&] { return p.ended || p.idleWork == nullptr; });
    p.idleWork = nullptr;
    // Exchanged for null so that a failure is thrown once and a later call starts without it.
    if (std::exception_ptr failure = std::exchange(p.idleWorkFailure, nullptr)) {
        std::rethrow_exception(failure);
    }
}

void Machine::switchToRealClock() {
    if (state_->settings.ticks != Ticks::signal) {
        throw std::logic_error("only signal ticks turn from the virtual clock to the real one");
    }
    Processor& p = state_->processor;
    std::lock_guard lock(p.mutex);
    if (p.clock == Clock::real) {
        return;
    }
    // The clock is kept twice, under the mutex for the processor and as an atomic for the retrace.
    // Both turn real before the back end is told, so it finds them already changed.
    p.clock = Clock::real;
    state_->retrace.clock.store(Clock::real, std::memory_order_relaxed);
    state_->ticks.clockTurnedReal(*state_);
}

bool Machine::hasEnded() const {
    Processor& p = state_->processor;
    std::lock_guard lock(p.mutex);
    return p.ended;
}

int Machine::waitForExit() {
    Processor& p = state_->processor;
    std::unique_lock lock(p.mutex);
    if (!p.started) {
        return -1;
    }
    p.end.wait(lock, [&] { return p.ended; });
    return p.exitStatus;
}

int Machine::exitStatus() const {
    Processor& p = state_->processor;
    std::lock_guard lock(p.mutex);
    return p.ended ? p.exitStatus : -1;
}

namespace {

// Input in place: the processor wakes for it when it has deferred its ticks
// (and for a key whatever it does).
bool wakeProcessor(Machine::State& m, bool always) {
    // The input must be stored before this call, so that a processor woken here finds it. Deferral
    // is tried before the mutex is taken: a mouse move with no ticks deferred returns without
    // locking. A key goes on either way, but the result still tells only whether ticks were
    // deferred.
    const bool deferred = wakeFromDeferral(m);
    if (!deferred && !always) {
        return false;
    }
    Processor& p = m.processor;
    std::lock_guard lock(p.mutex);
    if (p.started && !p.ended) {
        m.ticks.inputArrived(m);
    }
    return deferred;
}

}  // namespace

bool Machine::moveMouse(int x, int y) {
    platform::moveMouse(state_->mouse, x, y);
    return wakeProcessor(*state_, false);
}

bool Machine::setMouseButtons(uint16_t mask) {
    setButtons(state_->mouse, mask);
    return wakeProcessor(*state_, false);
}

bool Machine::enterKey(uint16_t code) {
    // A full buffer refuses the key and wakes nobody: with 16 keys in it, the 17th gives false.
    if (!platform::enterKey(state_->keyboard, code)) {
        return false;
    }
    wakeProcessor(*state_, true);
    return true;
}

int Machine::keysWaiting() const {
    return state_->keyboard.count.load(std::memory_order_acquire);
}

std::vector<uint16_t> Machine::keysInBuffer() const {
    return platform::keysInBuffer(state_->keyboard);
}

uint8_t Machine::videoMode() const {
    return static_cast<uint8_t>(state_->video.mode.load(std::memory_order_acquire));
}

uint16_t Machine::modeNumber() const {
    return state_->video.mode.load(std::memory_order_acquire);
}

void Machine::copyDisplayMemory(uint8_t* out, uint32_t offset, uint32_t bytes) const {
    platform::copyDisplayMemory(state_->video, out, offset, bytes);
}

void Machine::copyDac(uint8_t out[DAC_ENTRIES * 3]) const {
    for (int i = 0; i < DAC_ENTRIES * 3; ++i) {
        out[i] = state_->dac.components[i].load(std::memory_order_relaxed);
    }
}

uint64_t Machine::displayGeneration() const {
    return platform::displayGeneration(state_->video);
}

ScreenChanges Machine::takeScreenChanges() {
    return platform::takeScreenChanges(*state_);
}

bool Machine::ticksDeferred() const {
    return state_->deferral.lastGridNs.load(std::memory_order_acquire) != 0;
}

void Machine::onTicksResumed(void (*wake)(void* context), void* context) {
    // The context goes first and the function follows with release, so whoever loads the function
    // with acquire also sees the context stored before it.
    state_->deferral.resumedContext.store(context, std::memory_order_relaxed);
    state_->deferral.resumed.store(wake, std::memory_order_release);
}

std::string Machine::standardOutput() const {
    std::lock_guard lock(state_->output.mutex);
    return state_->output.text;
}

std::vector<std::string> Machine::traceLines() const {
    return state_->trace.lines();
}

uint16_t Machine::timerDivisor() const {
    return state_->timer.divisor.load(std::memory_order_relaxed);
}

double Machine::tickRate() const {
    return tickRateOf(timerDivisor());
}

uint64_t Machine::ticksDelivered() const {
    return ticksSeen(*state_);
}

uint64_t Machine::endOfInterrupts() const {
    return endOfInterruptsSeen(*state_);
}

uint8_t Machine::windowPosition() const {
    return state_->video.windowPosition.load(std::memory_order_relaxed);
}

pc::InterruptVector Machine::biosTickVector() const {
    return {BIOS_CODE_SELECTOR, biosTickHandler};
}

uint64_t Machine::mouseStatusAnswers() const {
    return answersSeen(*state_);
}

std::optional<uint32_t> Machine::lastFileSeek() const {
    int64_t offset = state_->files.lastSeek.load(std::memory_order_relaxed);
    // Negative stands for no seek yet. The signed 64-bit value keeps that apart from every 32-bit
    // position: 0xFFFFFFFF fits as 4,294,967,295 and is not mistaken for -1.
    if (offset < 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(offset);
}

int Machine::tickTimerError() const {
    std::lock_guard lock(state_->processor.mutex);
    return state_->processor.tickTimerError;
}

std::optional<Machine::HeapRefusal> Machine::heapRefusal() const {
    std::lock_guard lock(state_->heap.mutex);
    // Zero bytes stands for no refusal. The mutex keeps the three values of one refusal together.
    if (state_->heap.firstRefusedBytes == 0) {
        return std::nullopt;
    }
    return HeapRefusal{state_->heap.firstRefusedBytes, state_->heap.inUseAtRefusal,
                       state_->heap.refusedByHost};
}

uint32_t Machine::heapInUse() const {
    return state_->heap.inUseBytes.load(std::memory_order_relaxed);
}

}  // namespace platform
