// The pointer service's shared state, the tick rate and the mouse set-up.
#pragma once

#include <cstdint>

// INT 33h: the mouse driver.
constexpr uint8_t MOUSE_DRIVER = 0x33;

constexpr int32_t TICK_RATE = 32;
constexpr int32_t TIMER_CLOCK = 1192766;
constexpr int16_t POINTER_MAX_X = 623;
constexpr int16_t POINTER_MAX_Y = 457;

// Shared by the main flow and the tick interrupt; each field is written with
// one store of its own width.
struct PointerState {
    int16_t x;             // tickHandler writes; main loop, updateHover, redrawPointer read
    int16_t y;             // as x
    int16_t prevX;         // tickHandler writes; tickHandler, redrawPointer read
    int16_t prevY;         // as prevX
    int32_t cursorOffset;  // updateHover writes; redrawPointer reads
    uint8_t buttonDown;    // tickHandler writes; the main loop reads
    uint8_t mousePresent;  // initPointer writes; the main routine reads
    uint8_t tracking;      // initPointer, showPage write; tickHandler reads
    int32_t holdOffTicks;  // handleClick sets; tickHandler counts down
};
extern volatile PointerState pointerState;

// Programs timer channel 0 for rate ticks per second (19 or more). Called by
// initPointer with TICK_RATE.
void setTickRate(int32_t rate);
// Puts the timer back at its slow rate (divisor 65,535). Called by the main
// routine on the failures after initPointer, and at shutdown after the tick
// handler has been removed.
void restoreTickRate();
// Resets the mouse driver and gives it its limits, zeroes the state (but
// mousePresent), loads the cursor images and sets the tick rate. Called once
// by the main routine, after the VESA mode has been set.
void initPointer();
