// A page's four shade tables, made from its palette. A button is the picture
// beneath it seen through a light plate: the face (table 3) lifts every
// colour to a light, muted tone, the highlight (1) and shadow (2) sit a clear
// step above and below the face, so the bevel shows on black, on white and
// on a busy picture alike; labels (table 0) turn whatever lies under them
// dark on light and light on dark, so on a face they are always dark. Every entry is the nearest
// palette colour in OKLab, never a text colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "content/layout.h"
#include "tools/pack/build/page_palette.h"
#include "tools/png/png_image.h"

namespace pack {

constexpr int LABEL_TABLE = 0;
constexpr int HIGHLIGHT_TABLE = 1;
constexpr int SHADOW_TABLE = 2;
constexpr int FACE_TABLE = 3;

std::array<uint8_t, SHADE_TABLES_SIZE> makeShadeTables(const PagePalette& palette);

// The tables as an author gives them: an indexed picture of 256 x 4 whose
// pixel (v, t) is entry v of table t. Throws BuildError naming path.
std::array<uint8_t, SHADE_TABLES_SIZE> shadeTablesFromPicture(const png::Image& image,
                                                              const std::string& path);

}  // namespace pack
