// The DAC: 256 colours of three 6-bit components, loaded through a write
// index that advances after each blue.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/machine.h"
#include "platform/pc.h"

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

// A run of writes to the DAC's two ports, in order. 3C8h: DAC write index;
// the next data byte is that entry's red. 3C9h: DAC data, bits 0-5: red,
// green, blue in turn; after blue the write index moves to the next entry
// (255 wraps to 0). Writes to any other port are not the DAC's and must not
// be in the run. True when a data byte was written.
bool dacWrites(Dac& dac, const pc::PortWrite* writes, uint32_t count);

}  // namespace platform
