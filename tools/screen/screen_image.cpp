#include "tools/screen/screen_image.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace screen {

void convertScreen(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac, uint8_t* rgb) {
    if (mode != PICTURE_MODE) {
        std::memset(rgb, 0, SCREEN_RGB_BYTES);
        return;
    }
    // Four bytes a pixel, the fourth overwritten by the next pixel's: one
    // load and one store each rather than three of each (each checked under
    // a sanitizer, and a memcpy of three a call of its own).
    std::array<std::array<uint8_t, 4>, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            colours[i][c] = dacComponentTo8Bit(dac[i * 3 + c]);
        }
    }
    const int last = SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH - 1;
    for (int i = 0; i < last; ++i) {
        std::memcpy(rgb + i * 3, colours[displayMemory[i]].data(), 4);
    }
    std::memcpy(rgb + last * 3, colours[displayMemory[last]].data(), 3);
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
