/*
 * Plays a run of port writes into the colour table, carrying the position from one run to the next
 * in the DAC's two indexes.
 */
#include "platform/dac.h"

#include "platform/state.h"

namespace platform {

bool dacWrites(Dac& dac, const pc::PortWrite* writes, uint32_t count) {
    constexpr uint32_t COMPONENTS = DAC_ENTRIES * 3;
    // The component the next data byte sets: write index * 3 + component.
    uint32_t at = dac.writeIndex.load(std::memory_order_relaxed) * 3u +
                  dac.nextComponent.load(std::memory_order_relaxed);
    bool data = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (writes[i].port == DAC_WRITE_INDEX_PORT) {
            // Any colour left half loaded keeps its old remaining components.
            at = writes[i].value * 3u;
            continue;
        }
        dac.components[at].store(writes[i].value & DAC_COMPONENT_BITS, std::memory_order_relaxed);
        at = at + 1 == COMPONENTS ? 0 : at + 1;
        data = true;
    }
    // A run may stop mid-colour: at 5 is saved as entry 1, component 2, so blue comes next.
    dac.writeIndex.store(static_cast<uint8_t>(at / 3), std::memory_order_relaxed);
    dac.nextComponent.store(static_cast<uint8_t>(at % 3), std::memory_order_relaxed);
    return data;
}

}  // namespace platform
