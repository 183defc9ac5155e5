#include "pointer/tick_handler.h"

#include "platform/pc.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"

namespace {
constexpr uint16_t MOUSE_POSITION_AND_BUTTONS = 0x0003;
constexpr uint16_t LEFT_BUTTON = 0x0001;  // bit 0 of BX
constexpr uint16_t INTERRUPT_CONTROLLER_PORT = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;  // ends whichever request is in service
}  // namespace

// Everything here and below runs in the tick interrupt, between two steps of
// the main flow: no allocation, no locks, no library calls, and every shared
// value written with one store of its own width.
void tickHandler() {
    pc::Registers regs;
    regs.ax = MOUSE_POSITION_AND_BUTTONS;
    pc::interrupt(MOUSE_DRIVER, regs);
    const auto x = static_cast<int16_t>(regs.cx);
    const auto y = static_cast<int16_t>(regs.dx);
    pointerState.x = x;
    pointerState.y = y;
    // The main flow cannot run inside the handler, so it never sees this 0
    // before a 1; the other buttons are ignored.
    pointerState.buttonDown = 0;
    if ((regs.bx & LEFT_BUTTON) != 0) {
        pointerState.buttonDown = 1;
    }

    if (pointerState.tracking == 1 && (x != pointerState.prevX || y != pointerState.prevY)) {
        updateHover();
    }

    const int32_t holdOff = pointerState.holdOffTicks;
    if (holdOff > 0) {
        pointerState.holdOffTicks = holdOff - 1;
        pointerState.buttonDown = 0;
    }

    // On every tick, drawn or not: after a frame copy has covered the pointer
    // it stays hidden until the mouse moves.
    pointerState.prevX = x;
    pointerState.prevY = y;

    pc::outPort(INTERRUPT_CONTROLLER_PORT, END_OF_INTERRUPT);
}
