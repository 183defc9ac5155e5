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
    // The display memory and the window that shows it (display_memory.h).
    // Set up by the Machine's constructor, taken down by its destructor.
    int memoryFd = -1;
    uint8_t* memory = nullptr;
    uint8_t* window = nullptr;
    // Mode and window position: written by the BIOS calls (main flow or tick
    // interrupt), read by the host.
    std::atomic<uint16_t> mode{0x03};
    std::atomic<uint8_t> windowPosition{0};
    // Bumped by mode sets, window moves and DAC writes; read by the host.
    std::atomic<uint64_t> generation{0};
};

// INT 10h.
ServiceLine videoBios(VideoAdapter& video, pc::Registers& regs);

}  // namespace platform
