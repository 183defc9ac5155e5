// The fuzzers' compact books stand for the whole books they were cut from:
// every byte but the pictures' comes back where it was.
#include "fuzz/compact_book.h"

#include <gtest/gtest.h>

#include <cstring>

#include "content/layout.h"
#include "tools/book/book_writer.h"

namespace {

// Builds a small book whose pages differ in every block filled here. The texts are 10, 11 and 12
// bytes long, so the pages differ in length too and a page offset worked out from a fixed page
// size would be wrong. Picture bytes are 0xA0, 0xA1 and 0xA2, which lets a picture be told from
// its neighbours.
book::Book threePages() {
    book::Book b;
    for (size_t i = 0; i < b.font.size(); ++i) {
        b.font[i] = static_cast<uint8_t>(i * 7);
    }
    for (int p = 0; p < 3; ++p) {
        book::Page page;
        page.palette.fill(static_cast<uint8_t>(p + 1));
        page.shadeTables.fill(static_cast<uint8_t>(p + 10));
        page.picture.assign(PICTURE_SIZE, static_cast<uint8_t>(0xA0 + p));
        page.text = std::vector<uint8_t>(10 + p, 'a');
        book::HotspotEntry h;
        // The targets run 1, 2, 0, so each is the index of a page in this book.
        h.target = static_cast<int16_t>((p + 1) % 3);
        h.x2 = 100;
        h.y2 = 50;
        h.label = {'g', 'o'};
        page.hotspots = {h};
        b.pages.push_back(page);
    }
    return b;
}

// Copies the bytes out because the position need not be aligned for an int32_t. The caller must
// make sure that four bytes exist there.
int32_t int32At(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);  // little-endian host
    return value;
}

TEST(CompactBook, ExpandsToTheBookWithAStandInForEachPicture) {
    const book::Book original = threePages();
    const std::vector<uint8_t> whole = book::serialize(original);
    const std::vector<int32_t> offsets = book::pageOffsets(original);
    const std::vector<uint8_t> compact = fuzz_book::compactBook(whole);
    // The compact form is shorter by exactly the three pictures.
    ASSERT_EQ(compact.size(), whole.size() - 3 * size_t{PICTURE_SIZE});

    const std::vector<uint8_t> expanded = fuzz_book::ExpandedBook(compact).bytes();
    // Must hold before going on: the iterators below use offsets from the original book and would
    // run outside a shorter result.
    ASSERT_EQ(expanded.size(), whole.size());
    // The first page's picture serves as the pattern; the loop requires the other pages to hold
    // the same bytes.
    const auto standIn = expanded.begin() + offsets[0] + PICTURE_POSITION;
    std::vector<uint8_t> withOriginalPictures = expanded;
    for (size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_EQ(int32At(expanded, PAGE_OFFSETS_OFFSET + 4 * k), offsets[k]);
        const auto picture = static_cast<size_t>(offsets[k] + PICTURE_POSITION);
        EXPECT_TRUE(std::equal(standIn, standIn + PICTURE_SIZE, expanded.begin() + picture))
            << "page " << k << " has a picture of its own";
        std::copy(whole.begin() + picture, whole.begin() + picture + PICTURE_SIZE,
                  withOriginalPictures.begin() + picture);
    }
    // Everything else is the original's, byte for byte.
    EXPECT_EQ(withOriginalPictures, whole);
}

TEST(CompactBook, ReadsAnyStretchAsTheWholeBookHasIt) {
    const std::vector<uint8_t> compact = fuzz_book::compactBook(book::serialize(threePages()));
    const fuzz_book::ExpandedBook expanded(compact);
    const std::vector<uint8_t> whole = expanded.bytes();
    const auto size = static_cast<int64_t>(whole.size());
    // The second entry of the offset table, four bytes into it, leads to the middle page, which
    // has pages on both sides.
    const int64_t picture1 = int32At(whole, PAGE_OFFSETS_OFFSET + 4) + PICTURE_POSITION;
    struct Case {
        int64_t offset;
        int32_t count;
    };
    // The stretches cross each kind of border. Starting 5 bytes before the picture, a read of 10
    // takes 5 from either side; starting 3 before its end, a read of 8 takes 3 from the picture
    // and 5 after it.
    const Case cases[] = {
        {0, 10},                               // the head
        {picture1 - 5, 10},                    // into a picture
        {picture1 + PICTURE_SIZE - 3, 8},      // out of it
        {picture1 - 100, PICTURE_SIZE + 200},  // across a whole one
        {0, static_cast<int32_t>(size)},
        {size - 4, 100},  // past the end: short
        {size, 10},
        {size + 1000, 10},
        {-1, 10},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got(static_cast<size_t>(c.count), 0xEE);
        const int32_t n = expanded.read(c.offset, got.data(), c.count);
        // The expected count is what is left of the book, limited to the request: at size - 4 a
        // request for 100 gives 4, and at size + 1000 the negative rest becomes 0. A negative
        // offset is handled apart, since the clamp alone would give it the full count.
        const int64_t want = c.offset < 0 ? 0 : std::clamp<int64_t>(size - c.offset, 0, c.count);
        ASSERT_EQ(n, want) << "at " << c.offset;
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, whole.begin() + c.offset))
            << "at " << c.offset;
    }
}

// A table entry that is negative, in the head or past the end gets no picture
// and keeps pointing outside (or into the head) as it did.
TEST(CompactBook, OffsetsOutsideThePagesStayOutside) {
    std::vector<uint8_t> compact = fuzz_book::compactBook(book::serialize(threePages()));
    const auto compactSize = static_cast<int32_t>(compact.size());
    // One entry of each kind: negative, inside the head, and 50 bytes past the end of the compact
    // book.
    const int32_t entries[3] = {-7, 100, compactSize + 50};
    std::memcpy(compact.data() + PAGE_OFFSETS_OFFSET, entries, sizeof entries);
    const std::vector<uint8_t> whole = fuzz_book::ExpandedBook(compact).bytes();
    EXPECT_EQ(whole.size(), compact.size());
    EXPECT_EQ(int32At(whole, PAGE_OFFSETS_OFFSET), -7);
    EXPECT_EQ(int32At(whole, PAGE_OFFSETS_OFFSET + 4), 100);
    // Only being outside is required here, not a particular value, while the other two entries
    // must come back unchanged.
    EXPECT_GE(int32At(whole, PAGE_OFFSETS_OFFSET + 8), static_cast<int32_t>(whole.size()));
}

}  // namespace
