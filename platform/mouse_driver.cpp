#include "platform/mouse_driver.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {
namespace {

constexpr uint16_t MOUSE_INSTALLED = 0xFFFF;
constexpr uint16_t TWO_BUTTONS = 2;
constexpr uint64_t ANSWERED = uint64_t{1} << 48;

uint64_t packedAnswer(uint16_t bx, uint16_t cx, uint16_t dx) {
    return ANSWERED | uint64_t{bx} << 32 | uint64_t{cx} << 16 | dx;
}

void setLimits(std::atomic<int16_t>& low, std::atomic<int16_t>& high, uint16_t a, uint16_t b) {
    const int16_t first = static_cast<int16_t>(a);
    const int16_t second = static_cast<int16_t>(b);
    low.store(std::min(first, second), std::memory_order_relaxed);
    high.store(std::max(first, second), std::memory_order_relaxed);
}

static_assert(sizeof(HostMouse) == sizeof(uint64_t));
// The tick interrupt answers function 3: the value must need no lock.
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// The browser's C++ library has no std::bit_cast.
uint64_t packed(const HostMouse& mouse) {
    uint64_t value;
    std::memcpy(&value, &mouse, sizeof value);
    return value;
}

HostMouse unpacked(uint64_t value) {
    HostMouse mouse;
    std::memcpy(static_cast<void*>(&mouse), &value, sizeof mouse);
    return mouse;
}

// Everything but the latch, whatever the byte order.
const uint64_t ALL_BUT_LATCH = packed(HostMouse{-1, -1, 0xFFFF, 0});

// Changes the host's mouse by change, in one step. Sequentially consistent:
// a processor deferring its ticks sees the change or is woken for it
// (beginDeferral).
template <typename Change>
HostMouse updateHost(MouseDriver& mouse, Change change) {
    uint64_t before = mouse.host.load();
    HostMouse after;
    do {
        after = unpacked(before);
        change(after);
    } while (!mouse.host.compare_exchange_weak(before, packed(after)));
    return unpacked(before);
}

// Takes the latch, leaving the rest: one atomic AND, as the tick interrupt
// wants it.
HostMouse takeLatch(MouseDriver& mouse) {
    return unpacked(mouse.host.fetch_and(ALL_BUT_LATCH));
}

int16_t held(int position) {
    return static_cast<int16_t>(std::clamp<int>(position, std::numeric_limits<int16_t>::min(),
                                                std::numeric_limits<int16_t>::max()));
}

uint16_t clamped(int position, const std::atomic<int16_t>& low, const std::atomic<int16_t>& high) {
    const int clampedPosition = std::clamp<int>(position, low.load(std::memory_order_relaxed),
                                                high.load(std::memory_order_relaxed));
    return static_cast<uint16_t>(static_cast<int16_t>(clampedPosition));
}

// The registers a function takes, for the trace.
uint8_t mouseInputs(uint16_t function) {
    switch (function) {
        case 0x0000:
        case 0x0003:
            return REG_AX;
        case 0x0007:
        case 0x0008:
            return REG_AX | REG_CX | REG_DX;
        default:
            return ALL_REGISTERS;
    }
}

}  // namespace

void moveMouse(MouseDriver& mouse, int x, int y) {
    updateHost(mouse, [&](HostMouse& m) {
        m.x = held(x);
        m.y = held(y);
    });
}

void setButtons(MouseDriver& mouse, uint16_t mask) {
    updateHost(mouse, [&](HostMouse& m) {
        m.pressLatch |= mask & static_cast<uint16_t>(~m.buttons);
        m.buttons = mask;
    });
}

// Sequentially consistent, as the host's changes: see beginDeferral.
bool mouseAtRest(const MouseDriver& mouse) {
    const HostMouse now = unpacked(mouse.host.load());
    const uint16_t buttons = now.buttons | now.pressLatch;
    const uint16_t x = clamped(now.x, mouse.minX, mouse.maxX);
    const uint16_t y = clamped(now.y, mouse.minY, mouse.maxY);
    return mouse.lastAnswer.load(std::memory_order_relaxed) == packedAnswer(buttons, x, y) &&
           buttons == 0;
}

ServiceLine mouseDriver(MouseDriver& mouse, pc::Registers& regs) {
    const uint16_t function = regs.ax;
    if (!mouse.present) {
        return {mouseInputs(function), 0};  // no driver: nothing answers
    }
    switch (function) {
        case 0x0000:  // reset: installed, two buttons, limits back to the full range
            takeLatch(mouse);
            mouse.lastAnswer.store(0, std::memory_order_relaxed);
            mouse.minX.store(0, std::memory_order_relaxed);
            mouse.maxX.store(MOUSE_FULL_MAX_X, std::memory_order_relaxed);
            mouse.minY.store(0, std::memory_order_relaxed);
            mouse.maxY.store(MOUSE_FULL_MAX_Y, std::memory_order_relaxed);
            regs.ax = MOUSE_INSTALLED;
            regs.bx = TWO_BUTTONS;
            return {REG_AX, REG_AX | REG_BX};
        case 0x0003: {  // position and button status, the position within the limits
            if (mouse.repeatingLastAnswer.load(std::memory_order_relaxed)) {
                const uint64_t last = mouse.lastAnswer.load(std::memory_order_relaxed);
                regs.bx = static_cast<uint16_t>(last >> 32);
                regs.cx = static_cast<uint16_t>(last >> 16);
                regs.dx = static_cast<uint16_t>(last);
            } else {
                const HostMouse now = takeLatch(mouse);
                regs.bx = now.buttons | now.pressLatch;
                regs.cx = clamped(now.x, mouse.minX, mouse.maxX);
                regs.dx = clamped(now.y, mouse.minY, mouse.maxY);
                mouse.lastAnswer.store(packedAnswer(regs.bx, regs.cx, regs.dx),
                                       std::memory_order_relaxed);
            }
            mouse.statusAnswers.fetch_add(1, std::memory_order_relaxed);
            return {REG_AX, REG_BX | REG_CX | REG_DX};
        }
        case 0x0007:  // horizontal limits CX..DX, either order
            setLimits(mouse.minX, mouse.maxX, regs.cx, regs.dx);
            return {mouseInputs(function), 0};
        case 0x0008:  // vertical limits CX..DX, either order
            setLimits(mouse.minY, mouse.maxY, regs.cx, regs.dx);
            return {mouseInputs(function), 0};
        default:  // not offered
            return {};
    }
}

}  // namespace platform
