#include "platform/video_bios.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/processor.h"
#include "platform/tick_signal.h"

namespace platform {
namespace {

constexpr uint16_t VESA_OK = 0x004F;
constexpr uint16_t VESA_FAILED = 0x014F;
constexpr uint16_t VESA_640X480X8 = 0x101;
constexpr uint16_t VESA_MODE_NUMBER_BITS = 0x1FF;

// Display memory is device memory: the host's copy may overlap the program's
// drawing, as a monitor's scan-out does, and neither waits for the other. The
// machine's own accesses through the whole mapping are relaxed atomics, so
// that such an overlap is no data race.
void clearDisplayMemory(VideoAdapter& video) {
    auto* words = reinterpret_cast<uint64_t*>(video.memory);
    for (uint32_t i = 0; i < DISPLAY_MEMORY_SIZE / sizeof(uint64_t); ++i) {
        __atomic_store_n(words + i, uint64_t{0}, __ATOMIC_RELAXED);
    }
}

// Points the window at a position; called in the tick interrupt too. mmap is
// not on POSIX's list of async-signal-safe functions: this relies on Linux,
// where it is a plain system call that touches no state of the C library.
// The main flow keeps the tick out so that mapping and position agree.
void mapWindow(VideoAdapter& video, uint8_t position) {
    sigset_t previous;
    const bool mainFlow = onProcessorThread() && !inTickInterrupt();
    if (mainFlow) {
        setMachineSignalsBlocked(true, &previous);
    }
    mmap(video.window, pc::DISPLAY_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED,
         video.memoryFd, static_cast<off_t>(position) * pc::DISPLAY_WINDOW_SIZE);
    video.windowPosition.store(position, std::memory_order_relaxed);
    if (mainFlow) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
}

void setMode(VideoAdapter& video, uint16_t mode) {
    clearDisplayMemory(video);
    mapWindow(video, 0);
    video.mode.store(mode, std::memory_order_release);
    video.generation.fetch_add(1, std::memory_order_release);
}

// The registers a VESA function takes, for the trace.
uint8_t vesaInputs(uint8_t function) {
    switch (function) {
        case 0x02:
            return REG_AX | REG_BX;
        case 0x05:
            return REG_AX | REG_BX | REG_DX;
        default:
            return ALL_REGISTERS;
    }
}

// AX=4Fxxh, the VESA extension.
ServiceLine vesaService(VideoAdapter& video, pc::Registers& regs) {
    switch (pc::lowByte(regs.ax)) {
        case 0x02:  // set mode BX; only 640 x 480 x 256 is offered
            if ((regs.bx & VESA_MODE_NUMBER_BITS) == VESA_640X480X8) {
                setMode(video, VESA_640X480X8);
                regs.ax = VESA_OK;
            } else {
                regs.ax = VESA_FAILED;
            }
            return {vesaInputs(0x02), REG_AX};
        case 0x05:  // BH=0: set window BL to position DX; only window A
            if (regs.bx == 0 && regs.dx < WINDOW_POSITIONS) {
                mapWindow(video, static_cast<uint8_t>(regs.dx));
                video.generation.fetch_add(1, std::memory_order_release);
                regs.ax = VESA_OK;
            } else {
                regs.ax = VESA_FAILED;
            }
            return {vesaInputs(0x05), REG_AX};
        default:  // not offered
            return {};
    }
}

}  // namespace

bool openDisplayMemory(VideoAdapter& video) {
    video.memoryFd = memfd_create("folio-display-memory", MFD_CLOEXEC);
    if (video.memoryFd < 0 || ftruncate(video.memoryFd, DISPLAY_MEMORY_SIZE) != 0) {
        return false;
    }
    void* whole =
        mmap(nullptr, DISPLAY_MEMORY_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, video.memoryFd, 0);
    void* window = mmap(nullptr, pc::DISPLAY_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED,
                        video.memoryFd, 0);
    if (whole == MAP_FAILED || window == MAP_FAILED) {
        return false;
    }
    video.memory = static_cast<uint8_t*>(whole);
    video.window = static_cast<uint8_t*>(window);
    return true;
}

void closeDisplayMemory(VideoAdapter& video) {
    if (video.window != nullptr) {
        munmap(video.window, pc::DISPLAY_WINDOW_SIZE);
        video.window = nullptr;
    }
    if (video.memory != nullptr) {
        munmap(video.memory, DISPLAY_MEMORY_SIZE);
        video.memory = nullptr;
    }
    if (video.memoryFd >= 0) {
        close(video.memoryFd);
        video.memoryFd = -1;
    }
}

void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes) {
    const uint32_t inside =
        offset < DISPLAY_MEMORY_SIZE ? std::min(bytes, DISPLAY_MEMORY_SIZE - offset) : 0;
    const uint8_t* from = video.memory + offset;
    uint32_t i = 0;
    for (; i < inside && reinterpret_cast<uintptr_t>(from + i) % sizeof(uint64_t) != 0; ++i) {
        out[i] = __atomic_load_n(from + i, __ATOMIC_RELAXED);
    }
    for (; i + sizeof(uint64_t) <= inside; i += sizeof(uint64_t)) {
        const uint64_t word =
            __atomic_load_n(reinterpret_cast<const uint64_t*>(from + i), __ATOMIC_RELAXED);
        std::memcpy(out + i, &word, sizeof word);
    }
    for (; i < inside; ++i) {
        out[i] = __atomic_load_n(from + i, __ATOMIC_RELAXED);
    }
    std::memset(out + inside, 0, bytes - inside);
}

ServiceLine videoBios(VideoAdapter& video, pc::Registers& regs) {
    switch (pc::highByte(regs.ax)) {
        case 0x00:  // set standard mode AL, screen cleared
            setMode(video, pc::lowByte(regs.ax));
            return {REG_AX, 0};
        case 0x4F:  // VESA extension, when the adapter has one
            if (!video.vesaPresent) {
                return {vesaInputs(pc::lowByte(regs.ax)), 0};
            }
            return vesaService(video, regs);
        default:  // not offered
            return {};
    }
}

}  // namespace platform
