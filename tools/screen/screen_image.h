// The screen as a monitor shows it: display memory through the DAC. Shared by
// snapshots and the window.
#pragma once

#include <cstdint>

namespace screen {

constexpr int SCREEN_PIXELS_WIDE = 640;
constexpr int SCREEN_PIXELS_HIGH = 480;
constexpr int SCREEN_PIXELS = SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH;
constexpr int SCREEN_RGB_BYTES = SCREEN_PIXELS * 3;
// The only mode with a picture; every other mode shows black.
constexpr uint16_t PICTURE_MODE = 0x101;

// A 6-bit DAC component as 8 bits: the top bits repeated into the bottom so
// that 63 becomes 255.
constexpr uint8_t dacComponentTo8Bit(uint8_t v) {
    v &= 0x3F;
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Fills rgb (SCREEN_RGB_BYTES, rows top first) from the first 640 x 480 bytes
// of display memory and the 256 DAC entries (red, green, blue; 6-bit). Black
// unless mode is PICTURE_MODE.
void convertScreen(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac, uint8_t* rgb);

// The same screen as 32-bit pixels 0x00RRGGBB (640 x 480 of them), the form
// a window's texture takes without conversion.
// Rows firstRow .. endRow - 1 only; the other pixels are left as they are.
void convertScreenToXrgb(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac,
                         uint32_t* pixels, int firstRow = 0, int endRow = SCREEN_PIXELS_HIGH);

}  // namespace screen
