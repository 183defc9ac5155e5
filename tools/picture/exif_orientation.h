// EXIF's orientation tag: how a camera's stored pixels are to be turned or
// mirrored to stand upright.
#pragma once

#include <cstdint>
#include <span>

#include "tools/png/png_image.h"

namespace picture {

// The tag's values 1 to 8, as the EXIF standard numbers them.
enum class Orientation : uint8_t {
    upright = 1,
    mirrored = 2,             // left and right swapped
    upsideDown = 3,           // turned 180 degrees
    flipped = 4,              // top and bottom swapped
    transposed = 5,           // mirrored, then turned a quarter anticlockwise
    turnedClockwise = 6,      // to stand upright, turn it a quarter clockwise
    transverse = 7,           // mirrored, then turned a quarter clockwise
    turnedAnticlockwise = 8,  // to stand upright, turn it a quarter anticlockwise
};

// The orientation that EXIF data says (a JPEG file whole, or a block that
// starts "Exif\0\0" or with the TIFF header); upright when there is none or
// it cannot be read.
Orientation orientationOf(std::span<const uint8_t> exif);

// True when the orientation swaps width and height.
bool swapsSides(Orientation orientation);

// The picture turned upright: its RGBA pixels moved (an indexed picture's
// indices with them), width and height swapped where the turn says.
void turnUpright(png::Image& image, Orientation orientation);

}  // namespace picture
