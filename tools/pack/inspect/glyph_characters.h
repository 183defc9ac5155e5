// Which character each of a book's 256 glyphs stands for. The file keeps only
// glyph numbers; unpack needs characters to write text into a manifest and a
// Unicode table into the font it takes out, so that build turns the
// characters back into the same numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "content/layout.h"

namespace inspect {

// One distinct character per glyph number: 32 to 126 and 160 to 255 are
// ASCII and Latin-1 as build keeps them; any other glyph whose bits are a
// glyph of the reference font (build's default font, when it is there) takes
// that glyph's first character beyond Latin-1; the rest take U+E000 plus the
// number (private use).
std::array<char32_t, GLYPH_COUNT> glyphCharacters(const std::array<uint8_t, FONT_SIZE>& font,
                                                  const std::string& referenceFont);

// The UTF-8 form of c.
std::string utf8(char32_t c);

}  // namespace inspect
