// Field-by-field comparison of two books, naming the first differences.
#pragma once

#include <gtest/gtest.h>

#include "tools/book/book.h"

namespace inspect_test {

// Compares two pages, or two whole books page by page, with checks that name the part that
// differs. Palettes, pictures and other byte blocks go through EXPECT_TRUE on ==, so a failure
// prints a short name and not thousands of bytes. Sizes are asserted before the loops index both
// sides.
inline void expectSamePage(const book::Page& actual, const book::Page& expected) {
    EXPECT_TRUE(actual.palette == expected.palette) << "palette";
    EXPECT_TRUE(actual.shadeTables == expected.shadeTables) << "shade tables";
    EXPECT_TRUE(actual.picture == expected.picture) << "picture";
    // Asserted, because the next step reads both texts as soon as actual has one.
    ASSERT_EQ(actual.text.has_value(), expected.text.has_value()) << "text present";
    if (actual.text) {
        EXPECT_EQ(*actual.text, *expected.text) << "text";
    }
    ASSERT_EQ(actual.hotspots.size(), expected.hotspots.size()) << "hotspot count";
    for (size_t i = 0; i < actual.hotspots.size(); ++i) {
        SCOPED_TRACE("hotspot " + std::to_string(i));
        const book::HotspotEntry& a = actual.hotspots[i];
        const book::HotspotEntry& e = expected.hotspots[i];
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.target, e.target);
        EXPECT_EQ(a.x1, e.x1);
        EXPECT_EQ(a.y1, e.y1);
        EXPECT_EQ(a.x2, e.x2);
        EXPECT_EQ(a.y2, e.y2);
        EXPECT_EQ(a.label, e.label);
    }
}

inline void expectSameBook(const book::Book& actual, const book::Book& expected) {
    EXPECT_TRUE(actual.buttonPieces == expected.buttonPieces) << "button pieces";
    EXPECT_TRUE(actual.cursorImages == expected.cursorImages) << "cursor images";
    EXPECT_TRUE(actual.font == expected.font) << "font";
    ASSERT_EQ(actual.pages.size(), expected.pages.size()) << "page count";
    for (size_t k = 0; k < actual.pages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        // A fatal failure inside returns from expectSamePage alone, so the pages after it are
        // still compared.
        expectSamePage(actual.pages[k], expected.pages[k]);
    }
}

}  // namespace inspect_test
