// The page table as the hosts read it to tell the page shown: the viewer's
// limits on the count, heads cut short, and the page at a seek.
#include <gtest/gtest.h>

#include "content/page_place.h"
#include "tools/book/book_writer.h"

namespace {

// A head holding count (as stored) and entries offsets 1000, 2000, ...
std::vector<uint8_t> head(int16_t count, int entries) {
    // The buffer is sized by entries and not by count, so the two can disagree: head(3, 2) claims
    // three pages but ends after the second offset.
    std::vector<uint8_t> bytes(PAGE_OFFSETS_OFFSET + 4 * static_cast<size_t>(entries));
    bytes[PAGE_COUNT_OFFSET] = static_cast<uint8_t>(count);
    // Going through uint16_t keeps the bits of a negative count: -2 is stored as FE FF, low byte
    // first.
    bytes[PAGE_COUNT_OFFSET + 1] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    for (int i = 0; i < entries; ++i) {
        const uint32_t offset = 1000u * static_cast<uint32_t>(i + 1);
        // Low byte first here too: the first offset, 1000 or 0x3E8, becomes E8 03 00 00.
        for (int b = 0; b < 4; ++b) {
            bytes[PAGE_OFFSETS_OFFSET + 4 * static_cast<size_t>(i) + static_cast<size_t>(b)] =
                static_cast<uint8_t>(offset >> (8 * b));
        }
    }
    return bytes;
}

// A count above the limit is lowered and still gives a table, whereas a count of 0 or less, or a
// head that ends before its table does, has to give an empty one and not the part that is there.
TEST(PagePlace, TableAsTheViewerTakesIt) {
    const struct {
        const char* what;
        std::vector<uint8_t> head;
        size_t pages;
    } cases[] = {
        {"three pages", head(3, 3), 3},
        {"the count lowered to MAX_PAGES", head(MAX_PAGES + 5, MAX_PAGES + 5), MAX_PAGES},
        {"a negative count", head(-2, 3), 0},
        {"no page", head(0, 0), 0},
        {"a table cut short", head(3, 2), 0},
        {"a head too short for the count", std::vector<uint8_t>(PAGE_COUNT_OFFSET + 1), 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> offsets = pages::pageOffsets(c.head);
        ASSERT_EQ(offsets.size(), c.pages) << c.what;
        for (size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_EQ(offsets[i], 1000u * (i + 1)) << c.what;
        }
    }
}

TEST(PagePlace, ThePageShownIsTheOneWhoseOffsetWasSoughtLast) {
    book::Book b;
    b.pages.resize(3);
    const std::vector<uint8_t> bytes = book::serialize(b);
    const std::vector<uint32_t> offsets = pages::pageOffsets(bytes);
    // The seeks come from the writer's own signed offsets and not from the table under test, so a
    // table read wrongly cannot agree with itself.
    const std::vector<int32_t> written = book::pageOffsets(b);
    ASSERT_EQ(offsets.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pages::pageAt(offsets, static_cast<uint32_t>(written[static_cast<size_t>(k)])),
                  k);
    }
    EXPECT_EQ(pages::pageAt(offsets, std::nullopt), std::nullopt) << "before the first seek";
    EXPECT_EQ(pages::pageAt(offsets, 12u), std::nullopt) << "a seek into the head";
}

}  // namespace
