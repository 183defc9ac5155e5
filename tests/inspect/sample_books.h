// Books for the inspecting tests: a clean book in the Book model, byte patches
// at the positions the layout gives, and a book built byte by byte from the
// layout table (never through the writer), so that the reader and the writer
// cannot share one misunderstanding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/layout.h"
#include "tools/book/book.h"

namespace inspect_test {

// Glyph numbers of an ASCII string (the test font keeps ASCII in place).
std::vector<uint8_t> glyphs(const std::string& text);

// Three pages that check finds nothing wrong with: page 0 leads to pages 1 and
// 2 through two buttons and seven invisible hotspots; pages 1 and 2 lead back
// to page 0. Page 0 has marked words, page 1 no text, page 2 a text of
// exactly MAX_TEXT bytes. Every button lies inside the frame and its click
// rectangle is the drawn button.
book::Book cleanBook();

// An invisible hotspot (kind other than BUTTON_KIND) with these edges.
book::HotspotEntry area(int16_t kind, int16_t target, int16_t x1, int16_t y1, int16_t x2,
                        int16_t y2);

// Positions in a serialized book.
int32_t hotspotCountPosition(const book::Book& book, int page);
int32_t hotspotPosition(const book::Book& book, int page, int hotspot);

void put16(std::vector<uint8_t>& bytes, int32_t at, int16_t value);
void put32(std::vector<uint8_t>& bytes, int32_t at, int32_t value);

// A book of two pages, every byte placed from the layout table: a page of
// text with a button and an invisible hotspot, and a page without text whose
// button leads back. Returned with the values a reader must find in it.
struct ByteBuiltBook {
    std::vector<uint8_t> bytes;
    book::Book expected;
};
ByteBuiltBook byteBuiltBook();

// Writes bytes to a file and gives it the viewer's time stamp.
void writeBook(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace inspect_test
