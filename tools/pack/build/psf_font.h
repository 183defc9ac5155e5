// PC screen fonts (PSF1 and PSF2, gzipped or not): the glyph bitmaps and the
// Unicode table that says which character each glyph draws.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/layout.h"

namespace pack {

using GlyphBits = std::array<uint8_t, GLYPH_HEIGHT>;

struct PsfFont {
    std::vector<GlyphBits> glyphs;
    // Character -> glyph number. A font without a Unicode table maps each
    // glyph number to the character of the same value.
    std::map<char32_t, uint32_t> glyphOf;
};

// Reads an 8 x 16 font. Throws BuildError naming the file: unreadable, not a
// PSF font, or a size other than 8 x 16.
PsfFont readPsfFont(const std::string& path);

// The same for a font's bytes already in memory (ungzipped); path names it in
// errors.
PsfFont parsePsfFont(const std::vector<uint8_t>& bytes, const std::string& path);

}  // namespace pack
