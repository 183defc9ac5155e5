// check on faulty books: each case puts one fault into a clean book, either
// in the Book model before it is written or as a byte patch after, and check
// must find exactly the findings that fault causes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/contrast_lint.h"
#include "tools/pack/inspect/viewer_pages.h"

namespace {

using inspect::Severity;
using inspect_test::cleanBook;
using inspect_test::put16;
using inspect_test::put32;

// One finding that check must report. A page of -1 stands for the book as a whole and a hotspot of
// -1 for no single hotspot. The comparison goes by position, so a case with several findings lists
// them in the order check returns them.
struct Expected {
    const char* code;
    int page;
    int hotspot;
    Severity severity;
};

// A fault goes in by changeBook when the model can hold it, and book::serialize then lays out a
// matching file; patch alters the finished bytes where they must contradict that layout, as with a
// wrong count or offset. A case that needs only one of the two passes none or noPatch for the
// other, because an empty std::function would throw when called.
struct FaultCase {
    const char* name;
    std::function<void(book::Book&)> changeBook;                          // before serializing
    std::function<void(const book::Book&, std::vector<uint8_t>&)> patch;  // after
    std::vector<Expected> expected;
    std::optional<int64_t> fileTime = expectedDataTime;
};

// The offset comes from the model, not from the bytes, so it holds only while the patch has not
// moved anything. The case that inserts four bytes has to add 4 itself.
int32_t offsetOf(const book::Book& b, int page) {
    return book::pageOffsets(b)[page];
}

std::vector<FaultCase> faultCases() {
    auto none = [](book::Book&) {};
    auto noPatch = [](const book::Book&, std::vector<uint8_t>&) {};
    return {
        {"page count of 0",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) { put16(bytes, PAGE_COUNT_OFFSET, 0); },
         {{"page-count", -1, -1, Severity::error}}},
        {"negative page count",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) {
             put16(bytes, PAGE_COUNT_OFFSET, -3);
         },
         {{"page-count", -1, -1, Severity::error}}},
        {"page count of 21",
         [](book::Book& b) {
             // Twenty pages in a ring, and one more offset in the table.
             // Each page's button lies off the last one's, so that a held
             // press stops on the next page.
             b.pages.resize(MAX_PAGES, b.pages[1]);
             // A copy, because the pass for k = 1 moves page 1's own button by 200; a reference
             // would hand that shift on to the pages after it.
             const book::HotspotEntry back = b.pages[1].hotspots[0];
             for (int k = 0; k < MAX_PAGES; ++k) {
                 b.pages[k].hotspots = {back};
                 book::HotspotEntry& h = b.pages[k].hotspots[0];
                 // The ring closes here: page 19 gets (19 + 1) % 20 = 0, so each page has a way in
                 // and a way out, and neither unreachable nor dead-end is reported.
                 h.target = static_cast<int16_t>((k + 1) % MAX_PAGES);
                 h.x1 = static_cast<int16_t>(h.x1 + (k % 2) * 200);
                 h.x2 = static_cast<int16_t>(h.x2 + (k % 2) * 200);
             }
         },
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             // The table for 20 pages ends here. Four zero bytes for a 21st entry go in at this
             // point and push all that follows back by 4, which is why each old offset is written
             // again with 4 added.
             int32_t tableEnd = PAGE_OFFSETS_OFFSET + 4 * MAX_PAGES;
             bytes.insert(bytes.begin() + tableEnd, 4, 0);
             put16(bytes, PAGE_COUNT_OFFSET, MAX_PAGES + 1);
             for (int k = 0; k < MAX_PAGES; ++k) {
                 put32(bytes, PAGE_OFFSETS_OFFSET + 4 * k, offsetOf(b, k) + 4);
             }
             // The extra entry points at page 0, a page that is really there, so the count alone
             // is out of range.
             put32(bytes, tableEnd, offsetOf(b, 0) + 4);
         },
         {{"page-count", -1, -1, Severity::error}}},
        {"negative page offset",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) {
             put32(bytes, PAGE_OFFSETS_OFFSET + 4, -5);
         },
         {{"page-offset", 1, -1, Severity::error}}},
        {"page offset past the end",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) {
             put32(bytes, PAGE_OFFSETS_OFFSET + 4, static_cast<int32_t>(bytes.size()) + 10);
         },
         {{"file-ends", 1, -1, Severity::error}}},
        {"file ending inside the last picture",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             bytes.resize(static_cast<size_t>(offsetOf(b, 2) + PICTURE_POSITION + 1000));
         },
         {{"file-ends", 2, -1, Severity::error}}},
        {"file ending inside the head",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) { bytes.resize(3000); },
         {{"file-ends", -1, -1, Severity::error}}},
        {"empty file",  // bytes of no address at all
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) { bytes = std::vector<uint8_t>(); },
         {{"file-ends", -1, -1, Severity::error}}},
        {"negative text length",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             put16(bytes, offsetOf(b, 1) + TEXT_LENGTH_POSITION, -3);
         },
         {{"text-length", 1, -1, Severity::error}}},
        {"text length above the limit",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             put16(bytes, offsetOf(b, 2) + TEXT_LENGTH_POSITION, MAX_TEXT + 1);
         },
         {{"text-length", 2, -1, Severity::error}}},
        {"hotspot count above the limit",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             put16(bytes, inspect_test::hotspotCountPosition(b, 0), MAX_HOTSPOTS + 3);
         },
         {{"hotspot-count", 0, -1, Severity::error}}},
        {"negative hotspot count",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             // A page with a count of -1 offers no hotspot to click, so it is reported as a dead
             // end as well. The negative count is only a warning, while one above the limit is an
             // error.
             put16(bytes, inspect_test::hotspotCountPosition(b, 1), -1);
         },
         {{"hotspot-count", 1, -1, Severity::warning}, {"dead-end", 1, -1, Severity::note}}},
        {"label length above the limit",
         none,
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             // The byte after a hotspot's fixed fields is its label length. This one change brings
             // three findings, since the button is judged by the longer label too: it no longer
             // fits the frame, and the click rectangle no longer fits the button.
             bytes.at(inspect_test::hotspotPosition(b, 1, 0) + HOTSPOT_FIELDS_SIZE) = MAX_LABEL + 1;
         },
         {{"label-length", 1, 0, Severity::error},
          {"button-outside-frame", 1, 0, Severity::error},
          {"click-misses-button", 1, 0, Severity::warning}}},
        {"target past the last page",
         [](book::Book& b) { b.pages[0].hotspots[4].target = 7; },
         noPatch,
         {{"target", 0, 4, Severity::error}}},
        {"target below 0",
         [](book::Book& b) { b.pages[2].hotspots[1].target = -1; },
         noPatch,
         {{"target", 2, 1, Severity::error}}},
        {"button piece value above 3",
         none,
         [](const book::Book&, std::vector<uint8_t>& bytes) {
             bytes.at(BUTTON_PIECES_OFFSET + 2 * BUTTON_PIECE_SIZE + 9) = 4;
         },
         {{"piece-value", -1, -1, Severity::error}}},
        {"palette value above 63",
         [](book::Book& b) { b.pages[1].palette[100] = 64; },
         noPatch,
         {{"palette-value", 1, -1, Severity::error}}},
        {"page out of reach",
         [](book::Book& b) {
             for (auto& h : b.pages[0].hotspots) {
                 h.target = 1;
             }
         },
         noPatch,
         {{"unreachable", 2, -1, Severity::note}}},
        {"page with no way out",
         [](book::Book& b) { b.pages[1].hotspots[0].target = 1; },
         noPatch,
         {{"dead-end", 1, -1, Severity::note}}},
        {"click going through the page it leads to",
         // Next leads to page 1, where a later hotspot under the same point
         // leads on to page 2.
         [](book::Book& b) {
             // Its place in the list matters: appended, it comes after hotspot 0, the one clicked
             // on page 0, and so still takes the same click once page 1 is shown.
             b.pages[1].hotspots.push_back(inspect_test::area(1, 2, 0, 424, 200, 470));
         },
         noPatch,
         {{"click-through", 0, 0, Severity::warning}}},
        {"page reached only through another",
         // Page 1's one way in goes through it.
         [](book::Book& b) {
             b.pages[0].hotspots.resize(1);
             // Next is hotspot 0, so the copy at index 0 is not a later one and would let the
             // click stop on page 1; the copy at index 1 carries it on to page 2. As page 0 has no
             // other hotspot left, no click ends on page 1.
             b.pages[1].hotspots = {inspect_test::area(1, 2, 0, 424, 200, 470),
                                    inspect_test::area(1, 2, 0, 424, 200, 470)};
         },
         noPatch,
         {{"click-through", 0, 0, Severity::warning}, {"unreachable", 1, -1, Severity::note}}},
        {"held press carried on",
         // Page 1's first hotspot lies under Next: a click stops on page 1,
         // a held press goes on to page 2.
         [](book::Book& b) {
             // Put in front, the area has index 0, the same as Next, and the click that showed
             // page 1 passes it by. Only a press that is still held reaches it, hence a
             // hold-through note in place of a click-through warning.
             b.pages[1].hotspots.insert(b.pages[1].hotspots.begin(),
                                        inspect_test::area(1, 2, 0, 424, 200, 470));
         },
         noPatch,
         {{"hold-through", 0, 0, Severity::note}}},
        {"space before a marked word",
         [](book::Book& b) { b.pages[0].text = inspect_test::glyphs("  @Head\r\nsee @this"); },
         noPatch,
         {{"marked-word-gap", 0, -1, Severity::warning}}},
        {"address in the text",
         [](book::Book& b) { b.pages[0].text = inspect_test::glyphs("mail me@home.org now"); },
         noPatch,
         {{"at-sign-in-word", 0, -1, Severity::warning}}},
        {"marked words written as the viewer draws them",
         [](book::Book& b) {
             // An @ after another marked word, after spaces that begin a line and inside a@word
             // must all pass without a finding, close as they are to the two cases above.
             b.pages[0].text = inspect_test::glyphs("@Head@line\r\n  @Margin, and a@word.");
         },
         noPatch,
         {}},
        {"picture pixel in a text colour",
         [](book::Book& b) { b.pages[2].picture[640 * 5 + 9] = 231; },
         noPatch,
         {{"text-colour-pixels", 2, -1, Severity::warning}}},
        {"text row past the grid",
         [](book::Book& b) { b.pages[2].text->at(78) = 'x'; },
         noPatch,
         {{"text-outside-grid", 2, -1, Severity::error}}},
        {"text past the last row",
         [](book::Book& b) {
             std::vector<uint8_t> rows;
             for (int r = 0; r < 31; ++r) {
                 rows.insert(rows.end(), {'r', 13, 10});
             }
             b.pages[0].text = rows;
         },
         noPatch,
         {{"text-outside-grid", 0, -1, Severity::error}}},
        {"end marker inside the text",
         [](book::Book& b) { b.pages[0].text->at(3) = END_OF_TEXT; },
         noPatch,
         {{"text-end-marker", 0, -1, Severity::warning}}},
        {"button leaving the frame",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[0].hotspots[0];
             // 608 + 48 = 656 runs past the 640 pixels of a row. Both edges are set, so the click
             // rectangle goes with the button and only the frame is reported.
             h.x1 = 608;
             h.x2 = 608 + 48;
         },
         noPatch,
         {{"button-outside-frame", 0, 0, Severity::error}}},
        {"button above the frame",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[1].hotspots[0];
             h.y1 = -2;
             h.y2 = 14;
         },
         noPatch,
         {{"button-outside-frame", 1, 0, Severity::error}}},
        {"click rectangle beside its button",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[0].hotspots[1];
             h.x1 = 400;
             h.x2 = 480;
         },
         noPatch,
         {{"click-misses-button", 0, 1, Severity::warning}}},
        {"click rectangle over half its button",
         [](book::Book& b) { b.pages[0].hotspots[0].x2 -= 20; },
         noPatch,
         {{"click-misses-button", 0, 0, Severity::warning}}},
        {"button off the text grid",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[0].hotspots[0];
             h.x1 += 3;
             h.x2 += 3;
         },
         noPatch,
         {{"button-off-grid", 0, 0, Severity::warning}}},
        {"click rectangle reaching off the screen",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[0].hotspots[4];
             h.x1 = 200;
             h.y1 = 100;
             h.x2 = 700;
             h.y2 = 300;
         },
         noPatch,
         {{"click-off-screen", 0, 4, Severity::warning}}},
        {"area one pixel round the screen, which reaches every pixel",
         [](book::Book& b) {
             book::HotspotEntry& h = b.pages[0].hotspots[4];
             // A click counts only strictly between the edges: 480..528 takes x 481 to 527. So -1
             // and 640 take x 0 to 639, just the whole screen. By the same rule an area with x2 =
             // x1 + 1, as in the case after this, holds no pixel at all.
             h.x1 = -1;
             h.y1 = -1;
             h.x2 = SCREEN_WIDTH;
             h.y2 = SCREEN_HEIGHT;
             h.target = 0;  // a link to its own page, which no click goes through
         },
         noPatch,
         {}},
        {"invisible hotspot without inside",
         [](book::Book& b) { b.pages[0].hotspots[5].x2 = b.pages[0].hotspots[5].x1 + 1; },
         noPatch,
         {{"empty-hotspot", 0, 5, Severity::warning}}},
        {"time stamp not the viewer's",
         none,
         noPatch,
         {{"time-stamp", -1, -1, Severity::error}},
         expectedDataTime + 2},
    };
}

// Reads the bytes back before checking, so a patch counts and the model does not. With
// std::nullopt for fileTime no time stamp is compared.
std::vector<inspect::Finding> checkOf(const book::Book& b, const std::vector<uint8_t>& bytes,
                                      std::optional<int64_t> fileTime) {
    (void)b;
    return inspect::checkBook(inspect::readBook(bytes), fileTime);
}

// The exact lists in the other tests rest on this one, as they hold only while the clean book adds
// no finding of its own. ADD_FAILURE does not stop the test, so all stray findings are named in
// one run.
TEST(Check, FindsNothingInTheCleanBook) {
    book::Book b = cleanBook();
    std::vector<inspect::Finding> findings = checkOf(b, book::serialize(b), expectedDataTime);
    for (const inspect::Finding& f : findings) {
        ADD_FAILURE() << f.code << ": " << inspect::describe(f);
    }
    // Nor does it miss the time stamp when there is none to compare.
    EXPECT_TRUE(checkOf(b, book::serialize(b), std::nullopt).empty());
}

TEST(Check, FindsExactlyTheFaultOfEachBook) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh clean book, so faults do not add up. The order is fixed:
        // the model changes, then becomes bytes, then the bytes are patched, with b still
        // describing the layout from before the patch.
        book::Book b = cleanBook();
        c.changeBook(b);
        std::vector<uint8_t> bytes = book::serialize(b);
        c.patch(b, bytes);
        std::vector<inspect::Finding> findings = checkOf(b, bytes, c.fileTime);
        // The sizes must agree before the loop below may index c.expected by i, so this is an
        // ASSERT, and a failure ends the test without the remaining cases. The lambda that lists
        // the findings runs only on failure.
        ASSERT_EQ(findings.size(), c.expected.size()) << [&] {
            std::string all;
            for (const auto& f : findings) {
                all += "\n  " + f.code + ": " + inspect::describe(f);
            }
            return all;
        }();
        for (size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].code, c.expected[i].code);
            EXPECT_EQ(findings[i].page, c.expected[i].page);
            EXPECT_EQ(findings[i].hotspot, c.expected[i].hotspot);
            EXPECT_EQ(findings[i].severity, c.expected[i].severity);
            EXPECT_FALSE(findings[i].message.empty());
        }
        bool anyError = std::any_of(c.expected.begin(), c.expected.end(), [](const Expected& e) {
            return e.severity == Severity::error;
        });
        EXPECT_EQ(inspect::errorsAmong(findings), anyError);
    }
}

// The text colours' pixels counted and the first placed, the same whether a
// picture is scanned or met again on the next page; 229 and 232, one off,
// are not counted.
TEST(Check, CountsThePixelsInTheTextColoursOfEveryPicture) {
    book::Book b = cleanBook();
    std::vector<uint8_t> picture = b.pages[1].picture;
    // This pixel is set first but lies lower, in row 7; the message has to name (9, 5), the first
    // in row order. With the very last pixel of the picture that makes three.
    picture[SCREEN_WIDTH * 7 + 3] = MARKED_TEXT_COLOUR;
    picture[SCREEN_WIDTH * 5 + 9] = NORMAL_TEXT_COLOUR;
    picture[SCREEN_WIDTH * 5 + 10] = NORMAL_TEXT_COLOUR - 1;
    picture[SCREEN_WIDTH * 5 + 11] = MARKED_TEXT_COLOUR + 1;
    picture.back() = NORMAL_TEXT_COLOUR;  // in the last word
    b.pages[1].picture = picture;
    b.pages[2].picture = picture;
    b.pages[0].picture[7] = MARKED_TEXT_COLOUR;
    const std::string threeAt =
        "3 picture pixels use palette entries 230 or 231, which show in the "
        "text colours (first at (9, 5))";
    const std::vector<std::pair<int, std::string>> expected = {
        {0,
         "1 picture pixel uses palette entries 230 or 231, which show in the text colours "
         "(first at (7, 0))"},
        {1, threeAt},
        {2, threeAt}};
    std::vector<std::pair<int, std::string>> found;
    for (const inspect::Finding& f : checkOf(b, book::serialize(b), expectedDataTime)) {
        if (f.code == "text-colour-pixels") {
            found.emplace_back(f.page, f.message);
        }
    }
    EXPECT_EQ(found, expected);
}

// A damaged palette or piece block holds hundreds of values out of range:
// each block is said once, by its first bad value and how many more there are.
TEST(Check, SaysEachBlockOfValuesOutOfRangeOnce) {
    book::Book b = cleanBook();
    b.pages[1].palette[100] = 64;  // entry 33's green
    // 0, 1, 2 ... 255 three times over: 64 to 255 are out of range, 576 values.
    for (size_t i = 0; i < b.pages[2].palette.size(); ++i) {
        // The cast wraps i at 256. The first value out of range is at index 64 = 3 * 21 + 1, the
        // green of entry 21. Each round has 192 of them, so 3 * 192 = 576, of which one is named
        // and 575 are counted.
        b.pages[2].palette[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> bytes = book::serialize(b);
    bytes.at(BUTTON_PIECES_OFFSET + 2 * BUTTON_PIECE_SIZE + 9) = 4;  // middle, row 1, column 1
    // Byte 9 above is row 1, column 1 with 8 values to a row (9 = 8 + 1). As the first bad value
    // it is named, and this 200 is only counted as the one more.
    bytes.at(BUTTON_PIECES_OFFSET + 2 * BUTTON_PIECE_SIZE + 20) = 200;

    const std::vector<std::pair<int, std::string>> expected = {
        {-1,
         "button piece middle, row 1, column 1: value 4 names no shade table (0 to 3), and so "
         "does 1 more piece value"},
        {1, "palette entry 33: green 64 is above 63"},
        {2, "palette entry 21: green 64 is above 63, and so are 575 more palette values"}};
    std::vector<std::pair<int, std::string>> found;
    for (const inspect::Finding& f : checkOf(b, bytes, expectedDataTime)) {
        if (f.code == "palette-value" || f.code == "piece-value") {
            found.emplace_back(f.page, f.message);
        }
    }
    EXPECT_EQ(found, expected);
}

}  // namespace

namespace {

// Text against the picture, measured on the pages as the viewer draws them.
struct ContrastCase {
    const char* name;
    std::function<void(book::Book&)> changeBook;
    const char* lines;  // as the warning names them on page 0; nullptr: none
};

// Paints whole screen rows of text height, from the left edge to the right. Palette values end at
// 63, so three times 63 is the brightest white. Entry 250 is neither 230 nor 231, so the paint
// causes no text-colour-pixels finding. firstRow + rows must stay within the picture.
void whiteUnderRows(book::Page& page, int firstRow, int rows) {
    constexpr uint8_t WHITE = 250;  // not in the clean pictures
    page.palette[WHITE * 3] = page.palette[WHITE * 3 + 1] = page.palette[WHITE * 3 + 2] = 63;
    for (int y = firstRow * GLYPH_HEIGHT; y < (firstRow + rows) * GLYPH_HEIGHT; ++y)
        std::fill_n(page.picture.begin() + y * SCREEN_WIDTH, SCREEN_WIDTH, WHITE);
}

TEST(Check, MeasuresTextAgainstThePictureAsDrawn) {
    // Page 0's text lies on screen rows 0 and 1, so white in rows 2 to 4 must go unreported. The
    // message counts text lines from 1 and screen rows from 0.
    const ContrastCase cases[] = {
        {"dark pictures", [](book::Book&) {}, nullptr},
        {"white under both lines", [](book::Book& b) { whiteUnderRows(b.pages[0], 0, 2); },
         "lines 1, 2 of the text (screen rows 0, 1)"},
        {"white under the second line", [](book::Book& b) { whiteUnderRows(b.pages[0], 1, 1); },
         "line 2 of the text (screen row 1)"},
        {"white beside the text only", [](book::Book& b) { whiteUnderRows(b.pages[0], 2, 3); },
         nullptr},
    };
    test_support::ScratchFolder folderScratch("contrast");
    std::string folder = folderScratch.string();
    for (const ContrastCase& c : cases) {
        SCOPED_TRACE(c.name);
        book::Book b = cleanBook();
        c.changeBook(b);
        // The same bytes go to the file that the viewer draws and to readBook, so both see one
        // book. The file is written before ViewerPages is given its path, and each case writes
        // over the last one's.
        std::vector<uint8_t> bytes = book::serialize(b);
        inspect_test::writeBook(folder + "/data", bytes);
        inspect::ViewerPages viewer(folder + "/data");
        std::vector<inspect::Finding> findings =
            inspect::checkBook(inspect::readBook(bytes), expectedDataTime, &viewer);
        if (c.lines == nullptr) {
            EXPECT_TRUE(findings.empty()) << inspect::describe(findings.at(0));
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].code, "text-contrast");
        EXPECT_EQ(findings[0].page, 0);
        EXPECT_EQ(findings[0].severity, Severity::warning);
        // rfind from position 0 can match only at the start, so this asks whether the message
        // begins with c.lines and leaves its further wording open.
        EXPECT_EQ(findings[0].message.rfind(c.lines, 0), 0u) << findings[0].message;
    }
}

// The ratio itself, at the ends of its range and for the text colours.
TEST(Check, ContrastRatioIsTheGuidelinesOwn) {
    const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    const uint8_t grey[3] = {182, 182, 182};  // the normal text colour, 45 of 63
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21 for
    // white on black, and 1 for a colour on itself.
    EXPECT_NEAR(inspect::contrastRatio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(inspect::contrastRatio(white, white), 1.0, 1e-9);
    EXPECT_NEAR(inspect::contrastRatio(grey, white), inspect::contrastRatio(white, grey), 1e-12);
    // The grey comes to about 2 to 1 on white and about 10 to 1 on black, so the least contrast
    // lies between.
    EXPECT_LT(inspect::contrastRatio(grey, white), inspect::LEAST_TEXT_CONTRAST);
    EXPECT_GT(inspect::contrastRatio(grey, black), inspect::LEAST_TEXT_CONTRAST);
}

}  // namespace

namespace {

// The words of the two click findings. Book one: page 1's whole screen
// leads back to page 0, after a button of its own, as a first book gone
// wrong. Book two: each page's button lies where the other's is.
std::vector<std::string> findingsOfTwoPages(const std::vector<book::HotspotEntry>& second) {
    book::Book b = cleanBook();
    b.pages.resize(2);
    // The clean book's hotspots are replaced, because a link to page 2 would now lead nowhere. The
    // nine letters of "Next page" and two more columns make 11 * 8 = 88 pixels, the width from 480
    // to 568, so no click-misses-button finding comes in.
    b.pages[0].hotspots = {inspect_test::area(0, 1, 480, 432, 568, 448)};
    b.pages[0].hotspots[0].label = inspect_test::glyphs("Next page");
    b.pages[1].hotspots = second;
    std::vector<std::string> said;
    for (const inspect::Finding& f : checkOf(b, book::serialize(b), std::nullopt))
        said.push_back(f.code + ": " + inspect::describe(f));
    return said;
}

TEST(Check, SaysWhereAClickGoesThroughAndWhereAHeldPressEnds) {
    // The click at (524, 440), the middle of 480..568 and 432..448, shows page 1. Its hotspot 0
    // (40..88) is elsewhere, but hotspot 1 spans the screen and comes later, so the same click
    // returns to page 0. Hence also the dead end and the unreachable page.
    EXPECT_EQ(findingsOfTwoPages({inspect_test::area(1, 0, 40, 432, 88, 448),
                                  inspect_test::area(1, 0, -1, -1, 640, 480)}),
              (std::vector<std::string>{
                  "dead-end: page 0: no click leads from this page to another: a reader can only "
                  "close the book here",
                  "click-through: page 0, 'Next page': a click at (524, 440) shows page 1 and goes "
                  "on to page 0 by page 1's hotspot 1 (-1..640, -1..480); the reader never sees "
                  "page 1 (over the whole button); the click comes back to page 0 and seems to do "
                  "nothing; give the page reached no later hotspot there",
                  "unreachable: page 1: no click from page 0 on ends on this page",
              }));
    book::HotspotEntry back = inspect_test::area(0, 0, 480, 432, 528, 448);
    back.label = inspect_test::glyphs("Back");
    // Here each page has only hotspot 0, so a click stops where it leads and only a held press
    // goes on. Both buttons begin at x 480, but Back is 48 wide and Next page 88: from page 0 the
    // press goes on only in the shared x 481 to 527, while from page 1 all of Back lies within
    // Next page.
    EXPECT_EQ(findingsOfTwoPages({back}),
              (std::vector<std::string>{
                  "hold-through: page 0, 'Next page': a press held at (524, 440) goes on from "
                  "page 1 half a second after the click, to page 0 by page 1's hotspot 0 "
                  "(480..528, 432..448); after one second it shows page 0, after two page 0, and "
                  "it turns pages for as long as it is held (at x 481..527, y 433..447)",
                  "hold-through: page 1, 'Back': a press held at (504, 440) goes on from page 0 "
                  "half a second after the click, to page 1 by page 0's hotspot 0 (480..568, "
                  "432..448); after one second it shows page 1, after two page 1, and it turns "
                  "pages for as long as it is held (over the whole button)",
              }));
}

}  // namespace
