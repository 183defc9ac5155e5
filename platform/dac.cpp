#include "platform/dac.h"

#include "platform/state.h"

namespace platform {

constexpr uint8_t DAC_COMPONENT_BITS = 0x3F;

// 3C8h: DAC write index; the next data byte is that entry's red.
void dacWriteIndexPort(Dac& dac, uint8_t value) {
    dac.writeIndex.store(value, std::memory_order_relaxed);
    dac.nextComponent.store(0, std::memory_order_relaxed);
}

// 3C9h: DAC data, bits 0-5: red, green, blue in turn; after blue the write
// index moves to the next entry (255 wraps to 0).
void dacDataPort(Dac& dac, uint8_t value) {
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
