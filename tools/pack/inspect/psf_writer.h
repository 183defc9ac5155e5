// Writes a book's font as a PSF2 font of 256 8 x 16 glyphs with a Unicode
// table, the form build reads fonts in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "content/layout.h"

namespace inspect {

// Throws std::runtime_error naming the file, and when path is one of inputs.
void writePsf2(const std::string& path, const std::array<uint8_t, FONT_SIZE>& font,
               const std::array<char32_t, GLYPH_COUNT>& characters,
               const std::vector<std::string>& inputs = {});

}  // namespace inspect
