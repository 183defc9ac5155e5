// Display memory as a memory file mapped twice, whole both times: once for
// the host and the machine's own clearing, once as the program's view, of
// which the window is the 64 KB at the position in force.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#if FOLIO_GUARDED_DISPLAY_WINDOW == 2
#include <sanitizer/asan_interface.h>
#endif

#include "platform/checked_range.h"
#include "platform/display_memory.h"
#include "platform/machine.h"
#include "platform/machine_signals.h"
#include "platform/processor.h"

namespace platform {

// Display memory is device memory: the host's copy may overlap the program's
// drawing, as a monitor's scan-out does, and neither waits for the other. The
// machine's own accesses through the whole mapping are relaxed atomics, so
// that such an overlap is no data race. The clearing is left out of the
// address and undefined-behaviour checks: its stores go through the host's
// mapping, which is never poisoned, at offsets of a fixed loop inside it, so
// checking each of the 65,536 finds nothing and made a mode set under the
// sanitizers cost as much as loading a page.
FOLIO_UNCHECKED_LOOP void clearDisplayMemory(VideoAdapter& video) {
    auto* words = reinterpret_cast<uint64_t*>(video.memory);
    for (uint32_t i = 0; i < DISPLAY_MEMORY_SIZE / sizeof(uint64_t); ++i) {
        __atomic_store_n(words + i, uint64_t{0}, __ATOMIC_RELAXED);
    }
}

namespace {

constexpr int WINDOW_ACCESS = PROT_READ | PROT_WRITE;

// The fuzz build guards the window with the address sanitizer's poisoning of
// the rest of the program's view rather than with page protection: a move
// then costs a few stores to shadow memory instead of two system calls and
// the page-table changes they bring, and a stray write is reported as any
// other is. Otherwise the view is guarded by mprotect (Debug and sanitizer
// builds) or not at all.
constexpr bool WINDOW_POISONED = FOLIO_GUARDED_DISPLAY_WINDOW == 2;
constexpr bool WINDOW_PROTECTED = DISPLAY_WINDOW_GUARDED && !WINDOW_POISONED;

void setPoisoned(void* start, size_t bytes, bool poisoned) {
#if FOLIO_GUARDED_DISPLAY_WINDOW == 2
    if (poisoned) {
        ASAN_POISON_MEMORY_REGION(start, bytes);
    } else {
        ASAN_UNPOISON_MEMORY_REGION(start, bytes);
    }
#else
    (void)start, (void)bytes, (void)poisoned;
#endif
}

uint8_t* windowAt(const VideoAdapter& video, uint8_t position) {
    return video.programView + static_cast<uint32_t>(position) * pc::DISPLAY_WINDOW_SIZE;
}

}  // namespace

// Points the window at a position: one store, as an adapter's window register
// takes one write. Guarded builds also move the accessible stretch of the
// program's view, in the tick interrupt too: mprotect is not on POSIX's list
// of async-signal-safe functions, and this relies on Linux, where it is a
// plain system call that touches no state of the C library. The main flow
// keeps the tick out meanwhile, so that protection and position agree.
void moveWindow(VideoAdapter& video, uint8_t position) {
    if constexpr (!DISPLAY_WINDOW_GUARDED) {
        video.windowPosition.store(position, std::memory_order_relaxed);
    } else {
        sigset_t previous;
        const bool mainFlow = onProcessorThread() && !inTickInterrupt();
        if (mainFlow) {
            setMachineSignalsBlocked(true, &previous);
        }
        const uint8_t old = video.windowPosition.load(std::memory_order_relaxed);
        if constexpr (WINDOW_POISONED) {
            setPoisoned(windowAt(video, old), pc::DISPLAY_WINDOW_SIZE, true);
            setPoisoned(windowAt(video, position), pc::DISPLAY_WINDOW_SIZE, false);
        } else {
            mprotect(windowAt(video, old), pc::DISPLAY_WINDOW_SIZE, PROT_NONE);
            mprotect(windowAt(video, position), pc::DISPLAY_WINDOW_SIZE, WINDOW_ACCESS);
        }
        video.windowPosition.store(position, std::memory_order_relaxed);
        if (mainFlow) {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        }
    }
}

bool openDisplayMemory(VideoAdapter& video) {
    video.memoryFd = memfd_create("folio-display-memory", MFD_CLOEXEC);
    if (video.memoryFd < 0 || ftruncate(video.memoryFd, DISPLAY_MEMORY_SIZE) != 0) {
        return false;
    }
    void* whole = mmap(nullptr, DISPLAY_MEMORY_SIZE, WINDOW_ACCESS, MAP_SHARED, video.memoryFd, 0);
    void* program = mmap(nullptr, DISPLAY_MEMORY_SIZE, WINDOW_PROTECTED ? PROT_NONE : WINDOW_ACCESS,
                         MAP_SHARED, video.memoryFd, 0);
    if (whole == MAP_FAILED || program == MAP_FAILED) {
        return false;
    }
    video.memory = static_cast<uint8_t*>(whole);
    video.programView = static_cast<uint8_t*>(program);
    // The window starts at position 0.
    if constexpr (WINDOW_POISONED) {
        setPoisoned(video.programView + pc::DISPLAY_WINDOW_SIZE,
                    DISPLAY_MEMORY_SIZE - pc::DISPLAY_WINDOW_SIZE, true);
    }
    return !WINDOW_PROTECTED ||
           mprotect(video.programView, pc::DISPLAY_WINDOW_SIZE, WINDOW_ACCESS) == 0;
}

void closeDisplayMemory(VideoAdapter& video) {
    if (video.programView != nullptr) {
        // The shadow outlives the mapping: a later one at the same address
        // must not start poisoned.
        setPoisoned(video.programView, DISPLAY_MEMORY_SIZE, false);
        munmap(video.programView, DISPLAY_MEMORY_SIZE);
        video.programView = nullptr;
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

namespace {

// Reads through the host's mapping, which is never poisoned, and writes out,
// which copyDisplayMemory has checked whole: a screen's copy is one check, not
// 38,400.
FOLIO_UNCHECKED_LOOP void copyInside(const uint8_t* from, uint8_t* out, uint32_t inside) {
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
}

}  // namespace

void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes) {
    const uint32_t inside =
        offset < DISPLAY_MEMORY_SIZE ? std::min(bytes, DISPLAY_MEMORY_SIZE - offset) : 0;
    checkRange(out, inside, Access::write);
    copyInside(video.memory + offset, out, inside);
    std::memset(out + inside, 0, bytes - inside);
}

uint8_t* windowAddress(const VideoAdapter& video) {
    return windowAt(video, video.windowPosition.load(std::memory_order_relaxed));
}

}  // namespace platform
