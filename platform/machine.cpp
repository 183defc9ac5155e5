// The machine's lifecycle and what the host and the tests see of it.
#include "platform/machine.h"

#include <chrono>
#include <stdexcept>

#include "platform/state.h"

namespace platform {

std::atomic<Machine::State*> currentMachine{nullptr};

void blockMachineSignals() {
    setMachineSignalsBlocked(true);
}

Machine::Machine(const Settings& settings) {
    if (currentMachine.load() != nullptr) {
        throw std::logic_error("only one Machine may exist at a time");
    }
    // Before any thread of the machine starts: they all inherit the mask.
    sigset_t creatorMask;
    setMachineSignalsBlocked(true, &creatorMask);
    state_ = std::make_unique<State>(settings);
    State& m = *state_;
    m.tick.creator = pthread_self();
    m.tick.creatorMask = creatorMask;
    if (!openDisplayMemory(m.video)) {
        closeDisplayMemory(m.video);
        pthread_sigmask(SIG_SETMASK, &creatorMask, nullptr);
        throw std::runtime_error("cannot set up the display memory");
    }
    m.video.vesaPresent = settings.vesaPresent;
    m.mouse.present = settings.mousePresent;
    startRetraceClock(m.retrace, settings.clock);
    resetVectors(m.vectors);
    openDosDirectory(m.files, settings.directory);
    m.output.fd = settings.standardOutputFd;
    m.heap.limitBytes = settings.heapBytes;
    m.processor.clock = settings.clock;
    installTickSignal(m.tick);
    currentMachine.store(&m, std::memory_order_release);
}

Machine::~Machine() {
    State& m = *state_;
    stopProcessor(m);
    currentMachine.store(nullptr, std::memory_order_release);
    if (pthread_equal(pthread_self(), m.tick.creator)) {
        pthread_sigmask(SIG_SETMASK, &m.tick.creatorMask, nullptr);
    }
    removeTickSignal(m.tick);
    closeDosFiles(m.files);
    releaseAllBlocks(m.heap);
    closeDisplayMemory(m.video);
    state_.reset();  // the trace's writer finishes its lines here
}

const Settings& Machine::settings() const {
    return state_->settings;
}

void Machine::start(Program program) {
    startProcessor(*state_, program);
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

void Machine::runTicks(int n) {
    Processor& p = state_->processor;
    std::unique_lock lock(p.mutex);
    if (!p.started || n <= 0) {
        return;
    }
    if (p.clock == Clock::real) {
        const auto span = std::chrono::nanoseconds(tickPeriodNs(timerDivisor())) * n;
        p.end.wait_for(lock, span, [&] { return p.ended; });
        return;
    }
    for (int i = 0; i < n; ++i) {
        p.idleOrEnd.wait(lock, [&] { return p.ended || p.idle; });
        if (p.ended) {
            return;
        }
        const uint64_t entries = p.idleEntries;
        pthread_kill(p.handle, tickSignal());
        p.idleOrEnd.wait(lock, [&] { return p.ended || (p.idle && p.idleEntries > entries); });
    }
}

void Machine::switchToRealClock() {
    platform::switchToRealClock(*state_);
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

void Machine::moveMouse(int x, int y) {
    state_->mouse.hostX.store(x, std::memory_order_relaxed);
    state_->mouse.hostY.store(y, std::memory_order_relaxed);
}

void Machine::setMouseButtons(uint16_t mask) {
    setButtons(state_->mouse, mask);
}

bool Machine::enterKey(uint16_t code) {
    if (!platform::enterKey(state_->keyboard, code)) {
        return false;
    }
    Processor& p = state_->processor;
    std::lock_guard lock(p.mutex);
    if (p.started && !p.ended) {
        pthread_kill(p.handle, wakeSignal());  // out of the idle wait
    }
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
    return state_->tick.delivered.load(std::memory_order_relaxed);
}

uint64_t Machine::endOfInterrupts() const {
    return state_->pic.endOfInterrupts.load(std::memory_order_relaxed);
}

uint8_t Machine::windowPosition() const {
    return state_->video.windowPosition.load(std::memory_order_relaxed);
}

pc::InterruptVector Machine::biosTickVector() const {
    return {BIOS_CODE_SELECTOR, biosTickHandler};
}

uint64_t Machine::mouseStatusAnswers() const {
    return state_->mouse.statusAnswers.load(std::memory_order_relaxed);
}

std::optional<uint32_t> Machine::lastFileSeek() const {
    int64_t offset = state_->files.lastSeek.load(std::memory_order_relaxed);
    if (offset < 0) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(offset);
}

uint32_t Machine::heapInUse() const {
    return state_->heap.inUseBytes.load(std::memory_order_relaxed);
}

std::optional<Machine::HeapRefusal> Machine::heapRefusal() const {
    std::lock_guard lock(state_->heap.mutex);
    if (state_->heap.firstRefusedBytes == 0) {
        return std::nullopt;
    }
    return HeapRefusal{state_->heap.firstRefusedBytes, state_->heap.inUseAtRefusal};
}

}  // namespace platform
