#include "platform/interrupt_controller.h"

namespace platform {

constexpr uint8_t END_OF_INTERRUPT_COMMAND = 0x20;

// 20h: command register; 20h ends the interrupt in service. Other
// commands (initialisation words) are not modelled.
void picCommandPort(InterruptController& pic, uint8_t value) {
    if (value == END_OF_INTERRUPT_COMMAND) {
        pic.endOfInterrupts.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace platform
