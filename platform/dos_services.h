// DOS services besides files and heap: interrupt vectors, keyboard status,
// standard output, end of program.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/pc.h"

namespace platform {

constexpr uint8_t TICK_VECTOR = 0x1C;
// The selector of the BIOS's own handlers.
constexpr uint16_t BIOS_CODE_SELECTOR = 0xF000;

// The default INT 1Ch handler: the BIOS does nothing on a tick.
void biosTickHandler();

struct InterruptVectors {
    // Written by DOS 25h (main flow), read by 35h and by the tick signal.
    std::atomic<uint16_t> selector[256] = {};
    std::atomic<pc::InterruptHandler> offset[256] = {};
};

void resetVectors(InterruptVectors& vectors);

struct StandardOutput {
    int fd = -1;
    std::mutex mutex;  // DOS 40h (main flow) and the host's reads
    std::string text;
};

}  // namespace platform
