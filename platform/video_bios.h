// The video BIOS with its VESA extension, and the display memory it drives:
// 512 KB, of which the 64 KB window shows one position at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/interrupt_service.h"
#include "platform/pc.h"

namespace platform {

constexpr uint8_t VIDEO_BIOS_INTERRUPT = 0x10;
constexpr uint32_t WINDOW_POSITIONS = 8;  // 512 KB in 64 KB steps

struct VideoAdapter {
    bool vesaPresent = true;
    // The display memory (display_memory.h). The host and the machine's own
    // clearing use `memory`; the program reaches it only through the window,
    // a 64 KB stretch of `programView` at the position in force, so a window
    // move is one store and no remap. Set up by the Machine's constructor,
    // taken down by its destructor.
    int memoryFd = -1;
    uint8_t* memory = nullptr;
    uint8_t* programView = nullptr;
    // Mode and window position: written by the BIOS calls (main flow or tick
    // interrupt), read by the host and by pc::displayWindow. The mode is
    // stored with release after the cleared memory, and read with acquire.
    std::atomic<uint16_t> mode{0x03};
    std::atomic<uint8_t> windowPosition{0};
    // Bumped by mode sets and DAC writes, the changes a monitor shows without
    // a write to display memory; read by the host as their sum, the display
    // generation. A window move shows nothing new. Each bump is a release
    // after the change it announces, and the host reads both with acquire
    // before it copies the DAC or the mode: a host that sees a generation
    // sees every change made before it, on any processor.
    //
    // Two counters, one for the main flow and one for the tick interrupt
    // (which runs between two of the main flow's steps on the same thread):
    // each has one writer, so a bump is a load and a store, not a locked add
    // on each of the 1,536 DAC writes of a page.
    std::atomic<uint64_t> mainFlowChanges{0};
    std::atomic<uint64_t> interruptChanges{0};
    // Window positions selected since the host last looked, a bit each (all
    // after a mode set, which clears them): set by the BIOS, taken by the
    // host's account of screen changes (screen_account.h).
    std::atomic<uint8_t> positionsSelected{0};
};

// Debug and sanitizer builds keep all of programView but the window in force
// inaccessible, so a write past the window's 64 KB, or through the address of
// a window since moved, faults where it happens.
constexpr bool DISPLAY_WINDOW_GUARDED = FOLIO_GUARDED_DISPLAY_WINDOW != 0;

// Announces a change of what the screen shows, made just before. From the
// processor thread (main flow or tick interrupt) or a test's own thread.
void announceDisplayChange(VideoAdapter& video);
// The sum of the changes announced; an acquire.
uint64_t displayGeneration(const VideoAdapter& video);

// INT 10h.
ServiceLine videoBios(VideoAdapter& video, pc::Registers& regs);

}  // namespace platform
