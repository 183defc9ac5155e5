// The mouse driver (INT 33h) and the mouse the host moves.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/interrupt_service.h"
#include "platform/pc.h"

namespace platform {

constexpr uint8_t MOUSE_INTERRUPT = 0x33;
// The full range the reset gives: the screen of mode 0x101.
constexpr int16_t MOUSE_FULL_MAX_X = 639;
constexpr int16_t MOUSE_FULL_MAX_Y = 479;

// The host's mouse as function 3 reads it: where it stands, its buttons, and
// the buttons pressed since function 3 last answered (reported down once even
// if already released, so that a tap between two polls is never lost).
struct HostMouse {
    int16_t x = 0;  // screen pixels, held to what 16 bits hold
    int16_t y = 0;
    uint16_t buttons = 0;  // bit 0 left, bit 1 right
    uint16_t pressLatch = 0;
};

struct MouseDriver {
    bool present = true;
    // The host's mouse, all of it in one value: the host thread writes it
    // (moveMouse, setButtons), function 3 reads it and takes the latch (main
    // flow or tick interrupt), each change one atomic read-modify-write. One
    // value has one order of changes that every thread sees, so an answer
    // holds the position and the buttons as one change left them: a press
    // never comes with a position older than the one the host set before it.
    std::atomic<uint64_t> host{0};
    // Answers of function 3 so far: the driver counts, the host reads (each
    // tick of the viewer polls once, so this is its clock for recordings).
    std::atomic<uint64_t> statusAnswers{0};
    // Function 3's latest answer, ANSWERED | BX << 32 | CX << 16 | DX (0
    // before the first): the driver writes, the deferral of ticks reads.
    std::atomic<uint64_t> lastAnswer{0};
    // While deferred ticks are caught up, function 3 gives its last answer
    // again and leaves the latch alone: the input that ended the deferral is
    // for the tick after them.
    std::atomic<bool> repeatingLastAnswer{false};
    // The limits the program set: the driver's calls only.
    std::atomic<int16_t> minX{0}, maxX{MOUSE_FULL_MAX_X};
    std::atomic<int16_t> minY{0}, maxY{MOUSE_FULL_MAX_Y};
};

// The host's mouse stands at (x, y), in screen pixels.
void moveMouse(MouseDriver& mouse, int x, int y);
// The host's buttons now (bit 0 left, bit 1 right); a press is latched.
void setButtons(MouseDriver& mouse, uint16_t mask);

// True when function 3 would answer now what it answered last, with no
// button down and none latched.
bool mouseAtRest(const MouseDriver& mouse);

// INT 33h.
ServiceLine mouseDriver(MouseDriver& mouse, pc::Registers& regs);

}  // namespace platform
