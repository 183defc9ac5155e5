// Manifest text (UTF-8) to the book's glyph numbers, and the book's 256-glyph
// font that those numbers index, taken from a PSF font.
//
// Where characters go (GlyphNumbers::chosen): printable ASCII keeps its own
// number (32..126) and Latin-1 its own (160..255), so a book's bytes read
// naturally; any other character the book uses takes the next free number of
// 128..159, 127, 1..9, 11, 12, 14..31 and 0, in order of first use. 10, 13
// and 249 steer the text and never hold a glyph. With GlyphNumbers::fonts the
// book's font is the first 256 glyphs of the PSF font and each character
// takes the number the font's Unicode table gives it. Either way, in page
// text "@" marks a word (byte 64, drawn as a space); in a label it is the "@"
// glyph.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "content/layout.h"
#include "tools/pack/build/psf_font.h"

namespace pack {

// The 80 x 30 cells of the screen: a glyph row is one byte wide.
constexpr int CELL_WIDTH = 8;
constexpr int GRID_COLUMNS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int GRID_ROWS = SCREEN_HEIGHT / GLYPH_HEIGHT;
// The longest label whose button fits across the screen: two end pieces and
// a cell per character.
constexpr int MAX_LABEL_ON_SCREEN = GRID_COLUMNS - 2;
// Tab stops of page text, in columns.
constexpr int TAB_COLUMNS = 8;

// What is wrong with a text, and on which of its lines (0 first).
struct TextError : std::runtime_error {
    TextError(int lineOfText, const std::string& what)
        : std::runtime_error(what), line(lineOfText) {}
    int line;
};

enum class GlyphNumbers {
    chosen,  // ASCII and Latin-1 in place, the rest where there is room
    fonts,   // glyph g of the book is glyph g of the font
};

// What encodes but will not show as written (a character whose glyph number
// steers the viewer's text), and on which line of the text.
using TextWarning = std::function<void(const TextError&)>;

class TextEncoder {
  public:
    // fontName names the font in errors. GlyphNumbers::fonts expects a font
    // of at least GLYPH_COUNT glyphs (the caller checks).
    TextEncoder(const PsfFont& font, std::string fontName,
                GlyphNumbers numbers = GlyphNumbers::chosen);

    // Page text: line endings become 13, 10; "@" stays 64; a tab becomes
    // spaces up to the next multiple of TAB_COLUMNS. Checked against the grid
    // and MAX_TEXT. Throws TextError.
    std::vector<uint8_t> encodeText(std::string_view utf8, const TextWarning& warn = {});
    // A label: one line of at most MAX_LABEL characters. Throws TextError.
    std::vector<uint8_t> encodeLabel(std::string_view utf8);

    // The glyphs of every number used so far (and of the fixed ones).
    const std::array<uint8_t, FONT_SIZE>& bookFont() const { return bookFont_; }

  private:
    uint8_t glyphNumber(char32_t c, int line);
    uint8_t fontsGlyphNumber(char32_t c, int line) const;
    void copyGlyph(uint8_t number, uint32_t psfGlyph);

    const PsfFont& font_;
    std::string fontName_;
    GlyphNumbers numbers_;
    std::array<uint8_t, FONT_SIZE> bookFont_{};
    std::map<char32_t, uint8_t> numberOf_;
    std::vector<uint8_t> freeNumbers_;
};

}  // namespace pack
