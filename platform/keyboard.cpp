/*
 * Appends key words to a fixed array under the host mutex and copies out those present. The count
 * is stored after the key it covers, so a reader that sees the new count also finds the key.
 */
#include "platform/keyboard.h"

namespace platform {

bool enterKey(KeyboardBuffer& keyboard, uint16_t code) {
    std::lock_guard lock(keyboard.hostMutex);
    const int count = keyboard.count.load(std::memory_order_relaxed);
    if (count >= KEYBOARD_BUFFER_KEYS) {
        return false;
    }
    keyboard.keys[count].store(code, std::memory_order_relaxed);
    // Sequentially consistent, as a processor deferring its ticks looks.
    keyboard.count.store(count + 1);
    return true;
}

std::vector<uint16_t> keysInBuffer(const KeyboardBuffer& keyboard) {
    std::vector<uint16_t> keys;
    const int count = keyboard.count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        keys.push_back(keyboard.keys[i].load(std::memory_order_relaxed));
    }
    return keys;
}

}  // namespace platform
