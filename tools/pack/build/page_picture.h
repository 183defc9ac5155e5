// A PNG picture made into a page's pixels and palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/pack/build/page_palette.h"
#include "tools/png/png_image.h"

namespace pack {

struct PagePicture {
    std::vector<uint8_t> pixels;  // PICTURE_SIZE palette indices, none reserved
    PagePalette palette;          // with the pointer colours and the grey ramp
};

// An indexed picture keeps its pixels and their colours exactly; only pixels
// on a reserved entry move to a free entry of the same colour. A true-colour
// picture, or an indexed one with no room to move, is quantized to at most
// PICTURE_ENTRIES colours, dithered unless dither is false. The picture must
// be SCREEN_WIDTH x SCREEN_HEIGHT (the caller checks).
PagePicture makePagePicture(const png::Image& image, bool dither);

// An indexed picture of 256 palette entries taken as it stands: every pixel
// keeps its index, reserved ones included, and every entry its colour.
// Throws BuildError for any other picture. The same size rule holds.
PagePicture exactPagePicture(const png::Image& image);

// The page block's palette: 6-bit blue, green, red per entry, the text
// entries holding the text colours.
std::array<uint8_t, PALETTE_SIZE> dacPalette(const PagePalette& palette);

}  // namespace pack
