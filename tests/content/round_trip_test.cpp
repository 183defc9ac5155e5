// Books made by the writer come back through the loaders as they went in, page
// after page, with each page's leftovers as the page model keeps them.
#include <gtest/gtest.h>

#include <cstring>

#include <climits>
#include <cstdio>
#include <string>

#include "content_fixture.h"
#include "tools/book/book_writer.h"

namespace content_test {
namespace {

std::vector<uint8_t> textOf(int32_t length, int32_t seed) {
    std::vector<uint8_t> t = pattern(seed, length);
    // The bytes the text drawing gives a meaning, among glyph numbers.
    const uint8_t special[] = {13, 10, 64, 32, END_OF_TEXT, 0, 255};
    // The special bytes go to every seventh place: 0, 7, 14 and so on up to 42 in a text of 1,000.
    // In a short text the modulo wraps them round, and a later one may replace an earlier one. An
    // empty text never enters the loop, so nothing is divided by zero.
    for (size_t i = 0; i < sizeof special && i < t.size(); ++i) {
        t[i * 7 % t.size()] = special[i];
    }
    return t;
}

// Four pages that between them use every kind of text and hotspot.
book::Book sampleBook() {
    book::Book b = patternResources();
    // Page 0 fills all nine hotspot records, among them an empty label, one of MAX_LABEL bytes at
    // index 3, negative positions and a rectangle whose second corner lies before its first. The
    // leftover and trace tests below rely on this page's contents and order.
    b.pages.push_back(patternPage(
        1, textOf(1000, 11),
        {button(2, 10, 20, {}), button(1, 30, 40, {'A'}), invisible(5, 3, 0, 0, 639, 479),
         button(3, -20, 460, pattern(12, MAX_LABEL)), invisible(-1, 0, 100, 100, 90, 90),
         button(7, 300, 200, {'x', 'y'}), invisible(1, 1, -32768, -32768, 32767, 32767),
         button(-4, 1, 2, pattern(13, 40)), button(0, 600, 470, {249, 0, 13})}));
    b.pages.push_back(patternPage(2, std::nullopt, {}));
    b.pages.push_back(patternPage(3, textOf(MAX_TEXT, 31),
                                  {button(1, 50, 60, {'Q'}), invisible(2, 0, 5, 6, 7, 8),
                                   button(0, 70, 80, {'R', 'S'}), invisible(9, 1, 1, 1, 2, 2)}));
    // An empty vector is a text of length 0, which is not the same as page 1's std::nullopt, a
    // page without text.
    b.pages.push_back(patternPage(4, std::vector<uint8_t>{}, {button(0, 9, 9, pattern(41, 5))}));
    return b;
}

// Keeps the book as it was before writing, so that each test can compare what the loaders left in
// the globals with its source.
class RoundTrip : public LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
        book_ = sampleBook();
        // The file has to be in place before loadResources, which reads the shared parts and the
        // page table from it.
        book::writeFile(dataPath().string(), book::serialize(book_));
        loadResources();
    }
    book::Book book_;
};

TEST_F(RoundTrip, SharedResources) {
    // These two are pointers that the comparisons below go through, so a null one must end the
    // test here.
    ASSERT_NE(cursorImages, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::memcmp(buttonPieces.pieces, book_.buttonPieces.data(), BUTTON_PIECES_SIZE), 0);
    EXPECT_EQ(std::memcmp(cursorImages->bytes, book_.cursorImages.data(), CURSOR_IMAGES_SIZE), 0);
    EXPECT_EQ(std::memcmp(font->glyphs, book_.font.data(), FONT_SIZE), 0);
    // The table keeps the index of the last page and not the count: 3 for four pages.
    EXPECT_EQ(pageTable.lastPage, 3);
    std::vector<int32_t> offsets = book::pageOffsets(book_);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(pageTable.offsets[k], offsets[static_cast<size_t>(k)]);
    }
    for (int k = 4; k < MAX_PAGES; ++k) {
        EXPECT_EQ(pageTable.offsets[k], 0) << "entry " << k << " is not in the book";
    }
}

// Every order of two loads, so each page is seen over each other page's
// leftovers: shorter text, fewer records, invisible hotspots over labels.
TEST_F(RoundTrip, EveryPageOverEveryOther) {
    // Sixteen pairs, a page over itself included. The fill value first * 4 + second differs for
    // each pair, from 0 to 15, so bytes that neither load touches hold a known pattern that
    // changes from pair to pair.
    for (int first = 0; first < 4; ++first) {
        for (int second = 0; second < 4; ++second) {
            SCOPED_TRACE("page " + std::to_string(second) + " after " + std::to_string(first));
            PageState::filled(first * 4 + second).install();
            loadPage(first);
            // Taken between the two loads, because the expected state is the second page laid over
            // whatever the first one left, not over a cleared state.
            PageState before = PageState::capture();
            loadPage(second);
            expectSameState(PageState::capture(),
                            expectedAfterLoading(book_.pages[static_cast<size_t>(second)], before));
        }
    }
}

TEST_F(RoundTrip, LeftoversOfTheEarlierPageStay) {
    const book::Page& nine = book_.pages[0];
    loadPage(0);
    loadPage(2);  // four hotspots, the last invisible where page 0 has a 79-byte label
    EXPECT_EQ(hotspotCount, 4);
    EXPECT_EQ(hotspots[3].kind, 9);
    // Page 2's fourth hotspot is invisible and so brings no label. Its load replaces the kind with
    // 9 but leaves the 79 label bytes and their length from page 0.
    EXPECT_EQ(hotspots[3].labelLength, MAX_LABEL);
    EXPECT_EQ(std::vector<uint8_t>(hotspots[3].label, hotspots[3].label + MAX_LABEL),
              nine.hotspots[3].label);
    // Page 2 fills records 0 to 3 only, so 4 to 8 must still hold page 0's values, both in the
    // records and in the separate hover rectangles.
    for (int i = 4; i < MAX_HOTSPOTS; ++i) {
        EXPECT_EQ(hotspots[i].x1, nine.hotspots[static_cast<size_t>(i)].x1) << "record " << i;
        EXPECT_EQ(hoverRects.x1[i], nine.hotspots[static_cast<size_t>(i)].x1) << "entry " << i;
        EXPECT_EQ(hoverRects.y2[i], nine.hotspots[static_cast<size_t>(i)].y2) << "entry " << i;
    }
    loadPage(0);
    loadPage(1);  // no text, no hotspots
    // A page without text writes just the end marker at the start. Bytes 1 to 999 remain page 0's
    // text, and its old marker still stands at 1000.
    EXPECT_EQ(pageText[0], END_OF_TEXT);
    EXPECT_EQ(std::memcmp(pageText + 1, nine.text->data() + 1, 999), 0);
    EXPECT_EQ(pageText[1000], END_OF_TEXT) << "page 0's end marker stays behind";
    EXPECT_EQ(hotspotCount, 0);
    EXPECT_EQ(hoverRects.x2[8], nine.hotspots[8].x2);

    // Loading the page that is already there must change nothing, so the second load gives the
    // same state as the first.
    loadPage(3);
    PageState once = PageState::capture();
    loadPage(3);
    expectSameState(PageState::capture(), once);
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The DOS calls of one loader: open "data", seek, the reads of counts in
// order (each delivering all its bytes), close.
std::vector<std::string> callsOf(const std::string& handle, int32_t offset,
                                 const std::vector<int32_t>& counts) {
    // The seek line carries the offset twice, as asked for and as reached, so a seek that ends
    // elsewhere does not match.
    std::vector<std::string> calls = {"DOS 3D data -> " + handle,
                                      "DOS 42 " + handle + " " +
                                          hex(static_cast<uint32_t>(offset), 8) + " -> " +
                                          hex(static_cast<uint32_t>(offset), 8)};
    for (int32_t c : counts) {
        calls.push_back("DOS 3F " + handle + " " + hex(static_cast<uint32_t>(c), 8) + " -> " +
                        hex(static_cast<uint32_t>(c), 8));
    }
    calls.push_back("DOS 3E " + handle);
    return calls;
}

// Starts its own machine with the trace kept, and writes the book without loading from it, so that
// the loads made by a test are the ones it examines.
class LoaderCalls : public LoaderTest {
  protected:
    void SetUp() override {
        platform::Settings settings;
        settings.keepTrace = true;
        startMachine(settings);
        book_ = sampleBook();
        book::writeFile(dataPath().string(), book::serialize(book_));
    }
    // The trace lines that fn adds.
    template <typename Fn>
    std::vector<std::string> callsMadeBy(Fn fn) {
        // The trace only grows while fn runs, so its length beforehand marks where the new lines
        // begin.
        size_t from = machine_->traceLines().size();
        fn();
        std::vector<std::string> lines = machine_->traceLines();
        return {lines.begin() + static_cast<long>(from), lines.end()};
    }
    // The handle the DOS gave on the open at the head of calls.
    static std::string handleIn(const std::vector<std::string>& calls) {
        // The handle is whatever follows the last arrow of the open's line. Without an arrow the
        // result is "?", which lets the comparison of the calls fail with both lists shown instead
        // of throwing from substr.
        size_t arrow = calls.empty() ? std::string::npos : calls[0].rfind("-> ");
        return arrow == std::string::npos ? "?" : calls[0].substr(arrow + 3);
    }
    book::Book book_;
};

TEST_F(LoaderCalls, EachLoaderOpensSeeksReadsInFileOrderAndCloses) {
    std::vector<std::string> calls = callsMadeBy(loadCursorImages);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "DOS 48 00000400 -> OK");
    // The memory request comes before the open. It is checked apart and removed, so that the open
    // is at the head, where handleIn looks for it.
    calls.erase(calls.begin());
    EXPECT_EQ(calls, callsOf(handleIn(calls), CURSOR_IMAGES_OFFSET, {CURSOR_IMAGES_SIZE}));

    calls = callsMadeBy(loadFont);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "DOS 48 " + hex(FONT_BLOCK_SIZE, 8) + " -> OK");
    calls.erase(calls.begin());
    EXPECT_EQ(calls, callsOf(handleIn(calls), FONT_OFFSET, {FONT_SIZE}));

    // Two seeks: the pieces, then the page count and its offsets.
    calls = callsMadeBy(loadCommonResources);
    std::string h = handleIn(calls);
    std::vector<std::string> expected = callsOf(h, BUTTON_PIECES_OFFSET, {BUTTON_PIECES_SIZE});
    std::vector<std::string> table = callsOf(h, PAGE_COUNT_OFFSET, {2, 4 * 4});
    // Both lists describe a whole loader, but this one opens the file once. Dropping the first
    // list's close and the second's open leaves open, seek, read, seek, two reads, close. The last
    // read takes 16 bytes, four for each of the four pages.
    expected.pop_back();
    expected.insert(expected.end(), table.begin() + 1, table.end());
    EXPECT_EQ(calls, expected);

    // The picture in one request; nothing read for an empty label.
    const book::Page& page = book_.pages[0];
    std::vector<int32_t> counts = {PALETTE_SIZE,
                                   SHADE_TABLES_SIZE,
                                   PICTURE_SIZE,
                                   2,
                                   static_cast<int32_t>(page.text->size()),
                                   2};
    // An invisible hotspot costs one read, a button two or three: the fields, the label's length,
    // and the label if it has any bytes. Page 0's first button has an empty label and so stops at
    // two.
    for (const book::HotspotEntry& e : page.hotspots) {
        counts.push_back(HOTSPOT_FIELDS_SIZE);
        if (e.kind == BUTTON_KIND) {
            counts.push_back(1);
            if (!e.label.empty()) {
                counts.push_back(static_cast<int32_t>(e.label.size()));
            }
        }
    }
    calls = callsMadeBy([] { loadPage(0); });
    EXPECT_EQ(calls, callsOf(handleIn(calls), book::pageOffsets(book_)[0], counts));
}

TEST_F(RoundTrip, PageIndexIsBroughtIntoTheTable) {
    const struct {
        int32_t index;
        int32_t loaded;
    } cases[] = {{0, 0},         {2, 2},  {3, 3},  {4, 3},         {7, 3},
                 {INT32_MAX, 3}, {-1, 0}, {-2, 0}, {INT16_MIN, 0}, {INT32_MIN, 0}};
    // Indexes past the end, such as 4 or INT32_MAX, give the last page, 3, and negative ones give
    // page 0. The whole state is compared, so the right page must also be loaded completely.
    for (const auto& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        PageState::filled(c.index & 0xFF).install();
        PageState before = PageState::capture();
        loadPage(c.index);
        expectSameState(PageState::capture(),
                        expectedAfterLoading(book_.pages[static_cast<size_t>(c.loaded)], before));
    }
}

}  // namespace
}  // namespace content_test
