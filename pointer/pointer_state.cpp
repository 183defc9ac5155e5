/*
 * Holds the state that the main flow and the tick interrupt share, and brings up the mouse and the
 * timer behind it. Set-up resets the driver, sets its limits, zeroes the state and loads the
 * images before it raises the tick rate.
 */
#include "pointer/pointer_state.h"

#include "content/loaders.h"
#include "platform/pc.h"

volatile PointerState pointerState;

namespace {
constexpr uint16_t TIMER_CONTROL_PORT = 0x43;
constexpr uint16_t TIMER_CHANNEL0_PORT = 0x40;
// Channel 0, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t TIMER_CHANNEL0_SQUARE_WAVE = 0x36;
}  // namespace

void setTickRate(int32_t rate) {
    // For 32 ticks the divisor is 37,273 (9199h), sent as 99h, then 91h. A rate of 18 would give
    // 66,264, which no longer fits the two bytes.
    int32_t divisor = TIMER_CLOCK / rate;
    pc::outPort(TIMER_CONTROL_PORT, TIMER_CHANNEL0_SQUARE_WAVE);
    pc::outPort(TIMER_CHANNEL0_PORT, static_cast<uint8_t>(divisor & 0xFF));
    pc::outPort(TIMER_CHANNEL0_PORT, static_cast<uint8_t>((divisor >> 8) & 0xFF));
}

void restoreTickRate() {
    pc::outPort(TIMER_CONTROL_PORT, TIMER_CHANNEL0_SQUARE_WAVE);
    pc::outPort(TIMER_CHANNEL0_PORT, 0xFF);
    pc::outPort(TIMER_CHANNEL0_PORT, 0xFF);
}

void initPointer() {
    pc::Registers regs;
    regs.ax = 0x0000;  // reset the driver; AX 0xFFFF when a mouse is installed
    pc::interrupt(MOUSE_DRIVER, regs);
    // An installed mouse leaves FFh here, not 1, so test for nonzero.
    pointerState.mousePresent = pc::lowByte(regs.ax);

    regs = pc::Registers{};
    regs.ax = 0x0007;  // horizontal limits
    regs.cx = 0;
    regs.dx = static_cast<uint16_t>(POINTER_MAX_X);
    pc::interrupt(MOUSE_DRIVER, regs);

    regs = pc::Registers{};
    regs.ax = 0x0008;  // vertical limits
    regs.cx = 0;
    regs.dx = static_cast<uint16_t>(POINTER_MAX_Y);
    pc::interrupt(MOUSE_DRIVER, regs);

    pointerState.x = 0;
    pointerState.y = 0;
    pointerState.prevX = 0;
    pointerState.prevY = 0;
    pointerState.buttonDown = 0;
    // While this is 0, tickHandler polls the mouse but does not draw the pointer.
    pointerState.tracking = 0;
    pointerState.cursorOffset = 0;
    pointerState.holdOffTicks = 0;

    loadCursorImages();
    setTickRate(TICK_RATE);
}
