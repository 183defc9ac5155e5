#include "tools/screen/screen_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/checked_range.h"

namespace screen {

namespace {

// Eight pixels a step: one load of their indices and three stores of their
// colours, rather than a load and a store each. The stores lay the bytes out
// little-endian, as every host of ours is. Every access is inside the screen's
// bytes, the colours' 256 entries or the picture's bytes. Plain pointers only:
// a checked function such as std::array's operator[] is not inlined into an
// unchecked one, and each access would then be a call.
FOLIO_UNCHECKED_LOOP void convertPixels(const uint8_t* displayMemory, const uint64_t* colours,
                                        uint8_t* rgb) {
    static_assert(std::endian::native == std::endian::little);
    static_assert(SCREEN_PIXELS % 8 == 0);
    for (int i = 0; i < SCREEN_PIXELS; i += 8) {
        uint64_t at = 0;  // the eight indices, the first in the low byte
        std::memcpy(&at, displayMemory + i, sizeof at);
        // Named, not an array: each stays in a register.
        const uint64_t p0 = colours[at & 0xFF], p1 = colours[(at >> 8) & 0xFF],
                       p2 = colours[(at >> 16) & 0xFF], p3 = colours[(at >> 24) & 0xFF],
                       p4 = colours[(at >> 32) & 0xFF], p5 = colours[(at >> 40) & 0xFF],
                       p6 = colours[(at >> 48) & 0xFF], p7 = colours[at >> 56];
        const uint64_t words[3] = {p0 | p1 << 24 | p2 << 48,
                                   p2 >> 16 | p3 << 8 | p4 << 32 | p5 << 56,
                                   p5 >> 8 | p6 << 16 | p7 << 40};
        std::memcpy(rgb + i * 3, words, sizeof words);
    }
}

}  // namespace

void convertScreen(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac, uint8_t* rgb) {
    if (mode != PICTURE_MODE) {
        std::memset(rgb, 0, SCREEN_RGB_BYTES);
        return;
    }
    std::array<uint64_t, 256> colours{};  // red in the low byte
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint64_t{dacComponentTo8Bit(dac[i * 3])} |
                     uint64_t{dacComponentTo8Bit(dac[i * 3 + 1])} << 8 |
                     uint64_t{dacComponentTo8Bit(dac[i * 3 + 2])} << 16;
    }
    platform::checkRange(displayMemory, SCREEN_PIXELS, platform::Access::read);
    platform::checkRange(rgb, SCREEN_RGB_BYTES, platform::Access::write);
    convertPixels(displayMemory, colours.data(), rgb);
}

void convertScreenToXrgb(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac,
                         uint32_t* pixels, int firstRow, int endRow) {
    const int first = firstRow * SCREEN_PIXELS_WIDE;
    const int end = endRow * SCREEN_PIXELS_WIDE;
    if (mode != PICTURE_MODE) {
        std::fill(pixels + first, pixels + end, 0u);
        return;
    }
    std::array<uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i) {
        colours[i] = (uint32_t{dacComponentTo8Bit(dac[i * 3])} << 16) |
                     (uint32_t{dacComponentTo8Bit(dac[i * 3 + 1])} << 8) |
                     dacComponentTo8Bit(dac[i * 3 + 2]);
    }
    for (int i = first; i < end; ++i) {
        pixels[i] = colours[displayMemory[i]];
    }
}

}  // namespace screen
