/*
 * Turns display memory, one palette index a pixel, into RGB bytes through a colour table widened
 * once from the DAC; outside PICTURE_MODE the picture is all zero bytes.
 */
#include "host/screen_image.h"

#include <array>
#include <cstring>

namespace host {

void convertScreen(uint16_t mode, const uint8_t* displayMemory, const uint8_t* dac, uint8_t* rgb) {
    if (mode != PICTURE_MODE) {
        std::memset(rgb, 0, SCREEN_RGB_BYTES);
        return;
    }
    std::array<uint8_t, 256 * 3> colours;
    for (int i = 0; i < 256 * 3; ++i) {
        colours[i] = dacComponentTo8Bit(dac[i]);
    }
    for (int i = 0; i < SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH; ++i) {
        std::memcpy(rgb + i * 3, &colours[displayMemory[i] * 3], 3);
    }
}

}  // namespace host
