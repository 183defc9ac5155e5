// A book as the file "data" holds it, in host terms: what folio-pack builds
// and the tests write. Values are the file's own (glyph numbers, 6-bit
// palette bytes in blue, green, red order); text and labels are plain here and
// scrambled only on the way out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/layout.h"

namespace book {

struct HotspotEntry {
    int16_t kind = BUTTON_KIND;  // BUTTON_KIND: a labelled button; else invisible
    int16_t target = 0;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<uint8_t> label;  // glyph numbers, written only for a button
};

// Whether a click can land in the rectangle: its edges do not count, so it
// needs a pixel strictly between them each way.
constexpr bool holdsAPoint(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    return x2 - x1 >= 2 && y2 - y1 >= 2;
}

struct Page {
    std::array<uint8_t, PALETTE_SIZE> palette{};  // blue, green, red per entry
    std::array<uint8_t, SHADE_TABLES_SIZE> shadeTables{};
    std::vector<uint8_t> picture = std::vector<uint8_t>(PICTURE_SIZE);
    // Plain text bytes (13, 10, "@" and glyph numbers); nullopt is written as
    // NO_TEXT.
    std::optional<std::vector<uint8_t>> text;
    std::vector<HotspotEntry> hotspots;
};

struct Book {
    std::array<uint8_t, BUTTON_PIECES_SIZE> buttonPieces{};
    std::array<uint8_t, CURSOR_IMAGES_SIZE> cursorImages{};
    std::array<uint8_t, FONT_SIZE> font{};
    std::vector<Page> pages;
};

}  // namespace book
