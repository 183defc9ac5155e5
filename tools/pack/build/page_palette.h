// How a page's 256 palette entries are shared out. The pointer images are
// common to every page while each page has its own palette, so the pointer's
// colours live at fixed entries that every page sets alike:
//   228 black and 229 white: the pointer's outline and body, on every page
//       (and the darkest and lightest colour a shade table can reach);
//   230 and 231: the text colours, which the viewer sets itself;
//   the other 252 entries: the picture's colours, then a grey ramp in the
//       entries the picture leaves free, so that button shades always find a
//       colour of the lightness they want.
// No picture pixel uses 228 to 231.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "content/layout.h"
#include "tools/screen/screen_image.h"

namespace pack {

constexpr uint8_t POINTER_DARK = 228;
constexpr uint8_t POINTER_LIGHT = 229;
static_assert(POINTER_LIGHT + 1 == NORMAL_TEXT_COLOUR &&
              NORMAL_TEXT_COLOUR + 1 == MARKED_TEXT_COLOUR);

constexpr bool isReservedEntry(int index) {
    return index >= POINTER_DARK && index <= MARKED_TEXT_COLOUR;
}
constexpr int PICTURE_ENTRIES = 256 - 4;

struct Rgb8 {
    uint8_t red = 0, green = 0, blue = 0;
};

// A page's palette in 8-bit sRGB while it is being made, with the entries
// that hold a colour worth shading to.
struct PagePalette {
    std::array<Rgb8, 256> colours{};
    std::bitset<256> inUse;
};

// 8 bits to the DAC's 6, rounded; screen::dacComponentTo8Bit goes back as the
// screen shows it.
constexpr uint8_t toDac(uint8_t v) {
    return static_cast<uint8_t>((v * 63 + 127) / 255);
}

}  // namespace pack
