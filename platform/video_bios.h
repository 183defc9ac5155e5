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
    // The display memory: a memory file, mapped once whole for the host and
    // once more, 64 KB long, as the window. Set up by the Machine's
    // constructor, taken down by its destructor.
    int memoryFd = -1;
    uint8_t* memory = nullptr;
    uint8_t* window = nullptr;
    // Mode and window position: written by the BIOS calls (main flow or tick
    // interrupt), read by the host. The mode is stored with release after the
    // cleared memory, and read with acquire.
    std::atomic<uint16_t> mode{0x03};
    std::atomic<uint8_t> windowPosition{0};
    // Bumped by mode sets, window moves and DAC writes; read by the host. Each
    // bump is a release after the change it announces, and the host reads it
    // with acquire before it copies the DAC or the mode: a host that sees a
    // generation sees every change made before it, on any processor.
    std::atomic<uint64_t> generation{0};
};

bool openDisplayMemory(VideoAdapter& video);
void closeDisplayMemory(VideoAdapter& video);
// The host's copy, safe while the program draws.
void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes);

// INT 10h.
ServiceLine videoBios(VideoAdapter& video, pc::Registers& regs);

}  // namespace platform
