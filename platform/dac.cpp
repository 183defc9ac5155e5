#include "platform/dac.h"

#include "platform/state.h"

namespace platform {

// 3C8h: DAC write index; the next data byte is that entry's red.
void dacWriteIndexPort(Dac& dac, uint8_t value) {
    dac.writeIndex.store(value, std::memory_order_relaxed);
    dac.nextComponent.store(0, std::memory_order_relaxed);
}

}  // namespace platform
