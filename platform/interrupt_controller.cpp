#include "platform/interrupt_controller.h"

namespace platform {

constexpr uint8_t NON_SPECIFIC_EOI = 0x20;

// 20h: command register; 20h is the non-specific end of interrupt. Other
// commands (initialisation words) are not modelled.
void picCommandPort(InterruptController& pic, uint8_t value) {
    if (value == NON_SPECIFIC_EOI) {
        pic.endOfInterrupts.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace platform
