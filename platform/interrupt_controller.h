// The primary interrupt controller: only its end-of-interrupt command.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

constexpr uint16_t PIC_COMMAND_PORT = 0x20;

struct InterruptController {
    // End-of-interrupt commands written: by the tick handler, read by the host.
    std::atomic<uint64_t> endOfInterrupts{0};
};

void picCommandPort(InterruptController& pic, uint8_t value);

}  // namespace platform
