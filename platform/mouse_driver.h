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

struct MouseDriver {
    bool present = true;
    // Where the host's mouse stands and its buttons: written by the host,
    // read by function 3 (main flow or tick interrupt).
    std::atomic<int> hostX{0};
    std::atomic<int> hostY{0};
    std::atomic<uint16_t> buttons{0};
    // Buttons pressed since function 3 last answered: reported down once even
    // if already released, so a tap between two polls is never lost. The host
    // sets bits, function 3 takes them.
    std::atomic<uint16_t> pressLatch{0};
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

// The host's buttons now (bit 0 left, bit 1 right); a press is latched.
void setButtons(MouseDriver& mouse, uint16_t mask);

// True when function 3 would answer now what it answered last, with no
// button down and none latched.
bool mouseAtRest(const MouseDriver& mouse);

// INT 33h.
ServiceLine mouseDriver(MouseDriver& mouse, pc::Registers& regs);

}  // namespace platform
