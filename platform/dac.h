// The DAC: 256 colours of three 6-bit components, loaded through a write
// index that advances after each blue.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;

struct Dac {
    // Written by the program (main flow or tick interrupt), read by the host
    // after it has acquired the display generation that announced them.
    std::atomic<uint8_t> components[DAC_ENTRIES * 3] = {};
    // The write index and which component comes next: the program only.
    std::atomic<uint8_t> writeIndex{0};
    std::atomic<uint8_t> nextComponent{0};
};

constexpr uint8_t DAC_COMPONENT_BITS = 0x3F;

void dacWriteIndexPort(Dac& dac, uint8_t value);

// 3C9h: DAC data, bits 0-5: red, green, blue in turn; after blue the write
// index moves to the next entry (255 wraps to 0). Inline: a palette load is
// 768 of these in a row.
inline void dacDataPort(Dac& dac, uint8_t value) {
    const uint8_t index = dac.writeIndex.load(std::memory_order_relaxed);
    const uint8_t component = dac.nextComponent.load(std::memory_order_relaxed);
    dac.components[index * 3 + component].store(value & DAC_COMPONENT_BITS,
                                                std::memory_order_relaxed);
    if (component == 2) {
        dac.writeIndex.store(static_cast<uint8_t>(index + 1), std::memory_order_relaxed);
        dac.nextComponent.store(0, std::memory_order_relaxed);
    } else {
        dac.nextComponent.store(component + 1, std::memory_order_relaxed);
    }
}

}  // namespace platform
