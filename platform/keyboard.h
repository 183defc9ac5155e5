// The BIOS keyboard buffer: 16 key words, all usable, filled by the host and
// never emptied by the program (it only asks whether a key waits).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

constexpr int KEYBOARD_BUFFER_KEYS = 16;

struct KeyboardBuffer {
    std::mutex hostMutex;  // serialises host threads that enter keys
    // Keys in the buffer: written by the host, read by DOS 0Bh.
    std::atomic<int> count{0};
    std::atomic<uint16_t> keys[KEYBOARD_BUFFER_KEYS] = {};
};

bool enterKey(KeyboardBuffer& keyboard, uint16_t code);
std::vector<uint16_t> keysInBuffer(const KeyboardBuffer& keyboard);

}  // namespace platform
