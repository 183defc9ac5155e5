// Small books for the whole-program and window tests, made with the book
// writer. Two pages of one colour each, linked by invisible hotspots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/book/book.h"

namespace test_books {

// Page 0 shows colour index 1, page 1 index 2; page 0's hotspot leads to page
// 1, page 1's back to page 0.
struct Rect {
    int x1, y1, x2, y2;
};
constexpr Rect PAGE0_LINK = {100, 100, 300, 200};
constexpr Rect PAGE1_LINK = {400, 300, 600, 450};

// The 6-bit red, green, blue of each page's colour.
constexpr std::array<uint8_t, 3> PAGE0_COLOUR = {30, 20, 10};
constexpr std::array<uint8_t, 3> PAGE1_COLOUR = {63, 5, 50};

// A place on the screen away from the pointer, buttons and text.
constexpr int PROBE_X = 520, PROBE_Y = 40;

book::Book twoPageBook();

// Writes book as folder/data with the viewer's time stamp.
void writeBook(const std::string& folder, const book::Book& book);

// A file named "data" that holds only a few bytes, with the given time stamp:
// enough for every start-up failure before the book is read.
void writeStampedStub(const std::string& folder, int64_t seconds);

// The colour component as a screen shows it (8-bit).
uint8_t shown(uint8_t sixBit);

}  // namespace test_books
