// A page as full as the layout allows: 2,000 bytes of text in 25 rows and
// nine buttons with labels of 20 glyphs, over a busy picture.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

#include "content/page_model.h"

namespace full_page {

constexpr int32_t TEXT_ROWS = 25;
constexpr int32_t GLYPHS_PER_ROW = 79;  // and a line break: 80 positions a row
constexpr int32_t GLYPHS_DRAWN = TEXT_ROWS * GLYPHS_PER_ROW;
constexpr uint8_t LABEL_LENGTH = 20;

// Glyph rows about as dense as a book face.
inline void fillFont(Font& f, std::mt19937& random) {
    for (auto& glyph : f.glyphs) {
        for (auto& row : glyph) {
            row = static_cast<uint8_t>(random() & random());
        }
    }
}

// Words of 2 to 8 letters, one in five marked, rows ended by 13.
inline void fillText(std::mt19937& random) {
    int32_t position = 0;
    for (int32_t row = 0; row < TEXT_ROWS; ++row) {
        int32_t column = 0;
        while (column < GLYPHS_PER_ROW) {
            int32_t word = 2 + static_cast<int32_t>(random() % 7);
            bool marked = random() % 5 == 0;
            for (int32_t i = 0; i < word && column < GLYPHS_PER_ROW; ++i, ++column) {
                uint8_t letter = static_cast<uint8_t>('a' + random() % 26);
                pageText[position++] = i == 0 ? (marked ? '@' : ' ') : letter;
            }
        }
        pageText[position++] = 13;
    }
    pageText[position] = END_OF_TEXT;
}

inline void fillButtons(std::mt19937& random) {
    for (int32_t i = 0; i < MAX_HOTSPOTS; ++i) {
        Hotspot& h = hotspots[i];
        h = Hotspot{};
        h.kind = BUTTON_KIND;
        h.target = static_cast<int16_t>(i);
        h.x1 = static_cast<int16_t>(24 + (i % 3) * 200);
        h.y1 = static_cast<int16_t>(300 + (i / 3) * 48);
        h.x2 = static_cast<int16_t>(h.x1 + 8 * (LABEL_LENGTH + 2));
        h.y2 = static_cast<int16_t>(h.y1 + 16);
        h.labelLength = LABEL_LENGTH;
        for (int32_t j = 0; j < LABEL_LENGTH; ++j) {
            h.label[j] = static_cast<uint8_t>('A' + random() % 26);
        }
    }
    hotspotCount = MAX_HOTSPOTS;
    for (auto& piece : buttonPieces.pieces) {
        for (auto& value : piece) {
            value = static_cast<uint8_t>(random() % 4);
        }
    }
    for (auto& table : shadeTables.tables) {
        for (auto& entry : table) {
            entry = static_cast<uint8_t>(random());
        }
    }
}

inline void fillPicture(uint8_t* picture, std::mt19937& random) {
    for (int32_t i = 0; i < PICTURE_SIZE; ++i) {
        picture[i] = static_cast<uint8_t>(random());
    }
}

}  // namespace full_page
