#include "platform/dac.h"

#include "platform/state.h"

namespace platform {

// 3C8h: DAC write index; the next data byte is that entry's red.
void dacWriteIndexPort(Dac& dac, uint8_t value) {
    dac.writeIndex.store(value, std::memory_order_relaxed);
    dac.nextComponent.store(0, std::memory_order_relaxed);
}

void dacDataPort(Dac& dac, const uint8_t* bytes, uint32_t count) {
    constexpr uint32_t COMPONENTS = DAC_ENTRIES * 3;
    uint32_t at = dac.writeIndex.load(std::memory_order_relaxed) * 3u +
                  dac.nextComponent.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        dac.components[at].store(bytes[i] & DAC_COMPONENT_BITS, std::memory_order_relaxed);
        at = at + 1 == COMPONENTS ? 0 : at + 1;
    }
    dac.writeIndex.store(static_cast<uint8_t>(at / 3), std::memory_order_relaxed);
    dac.nextComponent.store(static_cast<uint8_t>(at % 3), std::memory_order_relaxed);
}

}  // namespace platform
