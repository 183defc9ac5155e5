/*
 * Judges a book that has been read and gathers what is wrong with it as one list of findings.
 * checkBook starts from the file's time and the reader's own findings, runs the lints over the
 * whole book, then checks picture, text and hotspots page by page, and finally sorts the list by
 * page. The button checks measure against drawnButton, which works from the label and not from the
 * click rectangle. Reachability is a separate breadth-first walk over the links from page 0.
 */
#include "tools/pack/inspect/book_check.h"
#include "tools/book/file_time.h"
#include "tools/pack/counted.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "content/layout.h"
#include "tools/pack/inspect/click_lint.h"
#include "tools/pack/inspect/contrast_lint.h"
#include "tools/pack/inspect/marked_words_lint.h"
#include "tools/pack/inspect/reach_lint.h"

namespace inspect {
namespace {

constexpr int CELL_WIDTH = 8;
constexpr int GRID_COLUMNS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int GRID_ROWS = SCREEN_HEIGHT / GLYPH_HEIGHT;
constexpr int BUTTON_HEIGHT = 16;

// A page or hotspot of -1 means that the finding belongs to no single page or hotspot.
Finding at(Severity severity, const char* code, int page, int hotspot, std::string message) {
    return Finding{severity, code, page, hotspot, std::move(message)};
}

std::string point(int x, int y) {
    // Two ints of up to 11 characters, four of punctuation and the ending zero need 27 bytes at
    // most.
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d)", x, y);
    return text;
}

// How many picture pixels are in the text colours, and where the first stands.
struct TextColourPixels {
    size_t count = 0;
    size_t first = 0;  // when count > 0
};

// Counted eight at a time (230 and 231 differ in the last bit alone): a
// branch and a check a pixel would cost more than all the rest of check. The
// first found by memchr.
TextColourPixels textColourPixels(const std::vector<uint8_t>& picture) {
    // The bit masks below rest on these two values: 0xE6 and 0xE7 share their upper seven bits, so
    // clearing the last bit makes both 0xE6.
    static_assert(NORMAL_TEXT_COLOUR == 0xE6 && MARKED_TEXT_COLOUR == 0xE7);
    constexpr uint64_t ONES = 0x0101010101010101;
    constexpr uint64_t LOW7 = 0x7F * ONES;
    TextColourPixels found;
    size_t i = 0;
    for (; i + 8 <= picture.size(); i += 8) {
        uint64_t word = 0;
        // Copying the bytes avoids an unaligned read. Their order within the word does not matter,
        // since matches are only counted here.
        std::memcpy(&word, picture.data() + i, sizeof word);
        const uint64_t differs = (word & (0xFE * ONES)) ^ (0xE6 * ONES);  // 0 where one matches
        // The top bit of each byte set where the byte is 0.
        const uint64_t zero = ~(((differs & LOW7) + LOW7) | differs) & (0x80 * ONES);
        // One bit is set for each matching byte. Adding 0x7F to seven low bits gives at most 0xFE,
        // so nothing carries into the next byte: a difference of 0 becomes 0x7F, whose clear top
        // bit is inverted to 1, while a difference of 2 becomes 0x81 and counts as no match.
        found.count += static_cast<size_t>(std::popcount(zero));
    }
    // The last bytes, fewer than eight, are tested singly by the same mask.
    for (; i < picture.size(); ++i) {
        found.count += static_cast<size_t>((picture[i] & 0xFE) == 0xE6);
    }
    // Also the length of the first search; a hit then shortens the second one. With 230 first at
    // 500 and 231 first at 40, the first search gives 500 and the second, over 500 bytes, gives
    // 40.
    found.first = picture.size();
    for (const uint8_t colour : {NORMAL_TEXT_COLOUR, MARKED_TEXT_COLOUR}) {
        const void* at =
            found.count > 0 ? std::memchr(picture.data(), colour, found.first) : nullptr;
        if (at != nullptr) {
            found.first = static_cast<size_t>(static_cast<const uint8_t*>(at) - picture.data());
        }
    }
    return found;
}

void checkPicture(int k, const TextColourPixels& pixels, std::vector<Finding>& out) {
    const size_t count = pixels.count;
    if (count > 0) {
        // The picture is stored row by row: at a width of 640, index 1285 is x 5, y 2.
        int x = static_cast<int>(pixels.first % SCREEN_WIDTH);
        int y = static_cast<int>(pixels.first / SCREEN_WIDTH);
        out.push_back(at(Severity::warning, "text-colour-pixels", k, -1,
                         pack::counted(static_cast<int64_t>(count), "picture pixel") +
                             (count == 1 ? " uses" : " use") + " palette entries " +
                             std::to_string(NORMAL_TEXT_COLOUR) + " or " +
                             std::to_string(MARKED_TEXT_COLOUR) +
                             ", which show in the text colours (first at " + point(x, y) + ")"));
    }
}

// Walks the text as drawPageText lays it out and reports the glyphs that fall
// outside the 80 x 30 cell grid.
void checkTextGrid(int k, const book::Page& page, std::vector<Finding>& out) {
    if (!page.text || page.text->empty()) {
        return;
    }
    int column = 0;
    int row = 0;
    int outside = 0;
    int firstColumn = 0;
    int firstRow = 0;
    int taken = 0;
    for (uint8_t b : *page.text) {
        // The limit counts every byte, line endings included, so it is tested before the byte is
        // laid out.
        if (b == END_OF_TEXT || taken == MAX_TEXT) {
            break;
        }
        ++taken;
        // 13 alone both returns to column 0 and moves down a row, and 10 takes no cell, so the
        // pair 13, 10 is a single line break.
        if (b == 13) {
            column = 0;
            ++row;
        } else if (b != 10) {
            // Text does not wrap: the column keeps growing past the edge, so a line of 83 glyphs
            // on an 80-column grid counts 3 outside. Spaces count as well.
            if (column >= GRID_COLUMNS || row >= GRID_ROWS) {
                if (outside++ == 0) {
                    firstColumn = column;
                    firstRow = row;
                }
            }
            ++column;
        }
    }
    if (outside > 0) {
        out.push_back(at(Severity::error, "text-outside-grid", k, -1,
                         pack::counted(outside, "glyph") + " of the text " +
                             (outside == 1 ? "falls" : "fall") + " outside the " +
                             std::to_string(GRID_COLUMNS) + " x " + std::to_string(GRID_ROWS) +
                             " grid (first in column " + std::to_string(firstColumn) + ", row " +
                             std::to_string(firstRow) + ")"));
    }
}

void checkHotspots(int k, const book::Page& page, std::vector<Finding>& out) {
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        const book::HotspotEntry& h = page.hotspots[i];
        int index = static_cast<int>(i);
        // The pixels that answer clicks: edges excluded.
        int clickLeft = h.x1 + 1, clickRight = h.x2 - 1;
        int clickTop = h.y1 + 1, clickBottom = h.y2 - 1;
        // Edges 10 and 20 answer for 11 to 19 only.
        bool clickable = book::holdsAPoint(h.x1, h.y1, h.x2, h.y2);
        PixelRect drawn = drawnButton(h);
        // The right and bottom ends are exclusive, so a button that ends exactly at the screen's
        // width or height is still inside.
        bool drawnOffScreen =
            h.kind == BUTTON_KIND && (drawn.left < 0 || drawn.left + drawn.width > SCREEN_WIDTH ||
                                      drawn.top < 0 || drawn.top + drawn.height > SCREEN_HEIGHT);
        // A button drawn off the screen is an error of its own, said below.
        if (clickable && !drawnOffScreen &&
            (clickLeft < 0 || clickRight >= SCREEN_WIDTH || clickTop < 0 ||
             clickBottom >= SCREEN_HEIGHT)) {
            out.push_back(
                at(Severity::warning, "click-off-screen", k, index,
                   "the click rectangle " + point(h.x1, h.y1) + " to " + point(h.x2, h.y2) +
                       " reaches off the " + std::to_string(SCREEN_WIDTH) + " x " +
                       std::to_string(SCREEN_HEIGHT) + " screen: the pointer never gets there"));
        }
        // The checks after this branch concern a drawn button. A button that is not clickable is
        // not reported here but below as a miss, since overlaps is then false.
        if (h.kind != BUTTON_KIND) {
            if (!clickable) {
                out.push_back(at(Severity::warning, "empty-hotspot", k, index,
                                 "rectangle " + point(h.x1, h.y1) + " to " + point(h.x2, h.y2) +
                                     " holds no pixel inside its edges: it never answers"));
            }
            continue;
        }
        const PixelRect& button = drawn;
        // One past the last pixel: a button at x 16 with a three-character label is 40 wide, so
        // right is 56 and its last column 55.
        int right = button.left + button.width;
        int bottom = button.top + button.height;
        if (drawnOffScreen) {
            out.push_back(at(Severity::error, "button-outside-frame", k, index,
                             "the drawn button " + point(button.left, button.top) + " to " +
                                 point(right, bottom) +
                                 " is not wholly inside the 640 x 480 frame"));
        }
        // The label goes on the text grid, wherever the button is.
        int offX = (h.x1 % CELL_WIDTH + CELL_WIDTH) % CELL_WIDTH;
        // The remainder of a negative number is negative in C++, so the height is added and the
        // remainder taken again to stay in 0 to 15. For y 35 it is 3: the label is drawn from 32.
        int offY = (h.y1 % GLYPH_HEIGHT + GLYPH_HEIGHT) % GLYPH_HEIGHT;
        if (!drawnOffScreen && (offX != 0 || offY != 0)) {
            out.push_back(at(Severity::warning, "button-off-grid", k, index,
                             "the label of the button at " + point(h.x1, h.y1) + " is drawn " +
                                 pack::counted(offX, "pixel") + " left of and " +
                                 pack::counted(offY, "pixel") +
                                 " above the button, on the text grid; x a multiple of 8 and y "
                                 "of 16 put it on the button"));
        }
        // Inside the button's one-pixel rim, every pixel should answer.
        int innerLeft = button.left + 1, innerRight = right - 2;
        // The ends here are inclusive, hence the 2: with right at 56 the rim is column 55 and the
        // last inner column 54. A click rectangle with x2 at 55 answers up to 54 and still covers
        // it; x2 at 54 does not.
        int innerTop = button.top + 1, innerBottom = bottom - 2;
        // Two ranges meet when each starts no later than the other ends, and this must hold both
        // across and down.
        bool overlaps = clickable && clickLeft <= right - 1 && button.left <= clickRight &&
                        clickTop <= bottom - 1 && button.top <= clickBottom;
        bool covers = clickable && clickLeft <= innerLeft && clickRight >= innerRight &&
                      clickTop <= innerTop && clickBottom >= innerBottom;
        if (!overlaps) {
            out.push_back(at(Severity::warning, "click-misses-button", k, index,
                             "the click rectangle " + point(h.x1, h.y1) + " to " +
                                 point(h.x2, h.y2) + " misses the drawn button " +
                                 point(button.left, button.top) + " to " + point(right, bottom)));
        } else if (!covers) {
            out.push_back(at(Severity::warning, "click-misses-button", k, index,
                             "the click rectangle " + point(h.x1, h.y1) + " to " +
                                 point(h.x2, h.y2) + " leaves part of the drawn button " +
                                 point(button.left, button.top) + " to " + point(right, bottom) +
                                 " dead"));
        }
    }
}

}  // namespace

PixelRect drawnButton(const book::HotspotEntry& hotspot) {
    // Two end pieces are added to the label's cells: a label of 2 characters gives 8 * (2 + 2) =
    // 32 pixels, and an empty one 16.
    int32_t n = static_cast<int32_t>(hotspot.label.size());
    return PixelRect{hotspot.x1, hotspot.y1, 8 * (n + 2), BUTTON_HEIGHT};
}

std::vector<bool> reachablePages(const book::Book& book) {
    int pageCount = static_cast<int>(book.pages.size());
    std::vector<bool> reached(static_cast<size_t>(pageCount), false);
    if (pageCount == 0) {
        return reached;
    }
    std::deque<int> queue{0};
    // A page is marked when it is queued, not when it is taken out, so it enters the queue once at
    // most and links that form a loop still end.
    reached[0] = true;
    while (!queue.empty()) {
        int k = queue.front();
        queue.pop_front();
        for (const book::HotspotEntry& h : book.pages[static_cast<size_t>(k)].hotspots) {
            // The result is used as an index at once, so it has to lie in 0 to pageCount - 1 for
            // every stored target.
            int to = effectiveTarget(h.target, pageCount);
            if (!reached[static_cast<size_t>(to)]) {
                reached[static_cast<size_t>(to)] = true;
                queue.push_back(to);
            }
        }
    }
    return reached;
}

std::vector<Finding> checkBook(const BookFile& file, std::optional<int64_t> fileTime,
                               ViewerPages* viewer) {
    std::vector<Finding> out;
    // Without a file time this check is skipped.
    if (fileTime && *fileTime != expectedDataTime) {
        out.push_back(at(Severity::error, "time-stamp", -1, -1,
                         "the file's last-write time is " + book::timeAsDate(*fileTime) + ", not " +
                             book::timeAsDate(expectedDataTime) +
                             ": the viewer stops with \"Program is corrupted.\" (folio-pack "
                             "stamp sets it)"));
    }
    out.reserve(file.findings.size() + 4 * file.book.pages.size());  // room for a few a page
    out.insert(out.end(), file.findings.begin(), file.findings.end());
    // For a book that does not open, the time stamp and the reader's findings are the whole
    // answer.
    if (!file.opens) {
        return out;
    }
    lintReach(file, out);
    lintClicks(file, out);
    lintMarkedWords(file, out);
    // Contrast is checked only when the caller supplies the viewer's pages.
    if (viewer) {
        lintContrast(file, *viewer, out);
    }
    // A picture the same as the last one scanned (a title's background under
    // several texts, every page of a fuzzer's book) is compared, not scanned.
    const std::vector<uint8_t>* scanned = nullptr;
    // Belongs to the picture that scanned points to, so the two must change together. The pointer
    // stays good because the book is not modified during the loop.
    TextColourPixels pixels;
    for (size_t k = 0; k < file.book.pages.size(); ++k) {
        // file.pages is read by the same index as file.book.pages, so the two must run in step.
        if (!file.pages[k].complete) {
            continue;  // already reported; what was not read means nothing
        }
        const book::Page& page = file.book.pages[k];
        int index = static_cast<int>(k);
        // Only the last scanned picture is remembered: for pictures A, A, B, A the second is
        // compared and the fourth is scanned again.
        if (scanned == nullptr || *scanned != page.picture) {
            pixels = textColourPixels(page.picture);
            scanned = &page.picture;
        }
        checkPicture(index, pixels, out);
        checkTextGrid(index, page, out);
        checkHotspots(index, page, out);
    }
    // Findings for the whole file carry page -1 and so come first. The sort must be stable to keep
    // the findings of one page in the order the checks added them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Finding& a, const Finding& b) { return a.page < b.page; });
    return out;
}

bool errorsAmong(const std::vector<Finding>& findings) {
    // Warnings alone, or an empty list, give false.
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::error; });
}

}  // namespace inspect
