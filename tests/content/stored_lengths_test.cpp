// The stored text length and hotspot count decide what is read and where the
// next value is found: every row of the layout's two tables, and the values
// outside them, on one page block each.
#include <gtest/gtest.h>

#include <algorithm>

#include "content_fixture.h"

namespace content_test {
namespace {

struct Row {
    const char* name;
    int16_t textLength;     // as stored
    int32_t textBytesRead;  // -1: the page has no text
    int16_t hotspotCount;   // as stored
    int16_t countKept;      // hotspotCount after the load
    int32_t recordsRead;
    bool countInsideText;  // the count is read from the stored text's 2,001st byte on
};

const Row rows[] = {
    {"no text marker", NO_TEXT, -1, 3, 3, 3, false},
    {"text length 0", 0, 0, 3, 3, 3, false},
    {"text length 1", 1, 1, 2, 2, 2, false},
    {"text length 1,000", 1000, 1000, 4, 4, 4, false},
    {"text length 2,000", MAX_TEXT, MAX_TEXT, 2, 2, 2, false},
    {"text length 2,001", 2001, MAX_TEXT, 3, 3, 3, true},
    {"text length 2,500", 2500, MAX_TEXT, 5, 5, 5, true},
    {"text length 32,767", 32767, MAX_TEXT, 1, 1, 1, true},
    {"text length -1", -1, -1, 2, 2, 2, false},
    {"text length -32,768", INT16_MIN, -1, 2, 2, 2, false},
    {"hotspot count 9", 10, 10, 9, 9, 9, false},
    {"hotspot count 10", 10, 10, 10, 9, 9, false},
    {"hotspot count 12", 10, 10, 12, 9, 9, false},
    {"hotspot count 32,767", 10, 10, 32767, 9, 9, false},
    {"hotspot count 0", 10, 10, 0, 0, 0, false},
    {"hotspot count -1", 10, 10, -1, -1, 0, false},
    {"hotspot count -2", NO_TEXT, -1, -2, -2, 0, false},
};

// Entry i of a row: a button on even indices, an invisible hotspot on odd
// ones, all different.
book::HotspotEntry entryOf(int32_t i) {
    int16_t v = static_cast<int16_t>(10 * i + 3);
    if (i % 2 == 0) {
        return button(static_cast<int16_t>(i), v, static_cast<int16_t>(v + 1),
                      pattern(70 + i, 3 + i));
    }
    return invisible(static_cast<int16_t>(i), static_cast<int16_t>(-i), v,
                     static_cast<int16_t>(v + 2), static_cast<int16_t>(v + 50),
                     static_cast<int16_t>(v + 60));
}

// A decoy behind the stored text: a count and entry that must not be read.
void putDecoy(std::vector<uint8_t>& tail) {
    put16(tail, 1);
    putEntry(tail, invisible(99, 99, 999, 999, 999, 999));
}

std::vector<uint8_t> tailOf(const Row& row, const std::vector<uint8_t>& storedText) {
    std::vector<uint8_t> counted;
    put16(counted, row.hotspotCount);
    int32_t stored = row.hotspotCount > 0 ? row.hotspotCount : 0;
    for (int32_t i = 0; i < stored && i < 12; ++i) {
        putEntry(counted, entryOf(i));
    }

    std::vector<uint8_t> tail;
    put16(tail, row.textLength);
    if (row.countInsideText) {
        // The stored text runs on past the first 2,000 bytes: the count and the
        // entries are its 2,001st byte on, and the rest of its length follows.
        std::vector<uint8_t> text(storedText.begin(), storedText.begin() + MAX_TEXT);
        text.insert(text.end(), counted.begin(), counted.end());
        if (text.size() < static_cast<size_t>(row.textLength)) {
            text.resize(static_cast<size_t>(row.textLength), 0x55);
        }
        tail.insert(tail.end(), text.begin(), text.end());
        putDecoy(tail);
    } else {
        int32_t bytes = row.textBytesRead > 0 ? row.textBytesRead : 0;
        // Grown by resize rather than insert: GCC 12 at -O3 sees a false
        // out-of-bounds move in a range insert behind two bytes.
        size_t at = tail.size();
        tail.resize(at + static_cast<size_t>(bytes));
        std::copy_n(storedText.begin(), bytes, tail.begin() + static_cast<std::ptrdiff_t>(at));
        tail.insert(tail.end(), counted.begin(), counted.end());
        putDecoy(tail);
    }
    return tail;
}

class StoredLengths : public LoaderTest {};

TEST_F(StoredLengths, DecideWhatIsReadAndWhereTheCountIs) {
    const std::vector<uint8_t> storedText = pattern(60, MAX_TEXT);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeData(rawBook({blockWithTail(5, tailOf(row, storedText))}));
        loadCommonResources();
        PageState::filled(row.textLength & 0xFF).install();
        PageState before = PageState::capture();
        loadPage(0);

        book::Page expectedPage = patternPage(5, std::nullopt, {});
        if (row.textBytesRead >= 0) {
            std::vector<uint8_t> plain(storedText.begin(), storedText.begin() + row.textBytesRead);
            for (uint8_t& c : plain) {
                c ^= textKey;
            }
            expectedPage.text = plain;
        }
        for (int32_t i = 0; i < row.recordsRead; ++i) {
            expectedPage.hotspots.push_back(entryOf(i));
        }
        PageState expected = expectedAfterLoading(expectedPage, before);
        expected.hotspotCount = row.countKept;
        expectSameState(PageState::capture(), expected);
    }
}

}  // namespace
}  // namespace content_test
