// folio-pack sheet DATA -o FILE.png: every page at half size, in rows
// of four, each under its number, with its hotspot rectangles outlined
// (buttons yellow, invisible hotspots cyan, a target outside the book red)
// and labelled with the page they lead to.
#include <algorithm>
#include <cstdio>
#include <string>

#include "content/layout.h"
#include "tools/pack/command_paths.h"
#include "tools/pack/commands.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/book_command.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/sheet_drawing.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/pack/messages.h"
#include "tools/png/png_image.h"
#include "tools/screen/snapshot.h"

namespace pack {
namespace {

constexpr int FACTOR = 2;
constexpr int THUMB_WIDTH = SCREEN_WIDTH / FACTOR;
constexpr int THUMB_HEIGHT = SCREEN_HEIGHT / FACTOR;
constexpr int COLUMNS = 4;
constexpr int GAP = 12;
// Digits at scale 3 are 15 pixels high, which leaves 7 free rows above the picture.
constexpr int HEADER = 22;  // the page number above each picture
constexpr int NUMBER_SCALE = 3;
constexpr int TAG_SCALE = 2;  // the target numbers on the hotspots
// Digits of 5 rows at scale 2 with a margin of 2 pixels above and below: 14.
constexpr int TAG_HEIGHT = 5 * TAG_SCALE + 4;

constexpr inspect::Colour BACKGROUND{40, 40, 44};
constexpr inspect::Colour NUMBER_COLOUR{235, 235, 235};
constexpr inspect::Colour BUTTON_COLOUR{255, 214, 0};
constexpr inspect::Colour AREA_COLOUR{0, 220, 255};
constexpr inspect::Colour BAD_TARGET_COLOUR{255, 40, 40};
constexpr inspect::Colour TAG_BACKGROUND{0, 0, 0};

// left and top are the picture's corner on the sheet, while hotspot corners are in screen pixels
// and are halved here. Hotspots are drawn in book order, so a later one covers an earlier one
// where they meet.
void drawHotspots(inspect::Canvas& canvas, int left, int top, const book::Page& page,
                  int pageCount) {
    for (const book::HotspotEntry& h : page.hotspots) {
        int shows = inspect::effectiveTarget(h.target, pageCount);
        // A changed target wins over the kind, so such a button is red, not yellow. The tag then
        // shows the page the viewer goes to, not the number stored in the book.
        inspect::Colour colour = shows != h.target       ? BAD_TARGET_COLOUR
                                 : h.kind == BUTTON_KIND ? BUTTON_COLOUR
                                                         : AREA_COLOUR;
        // Corners far off the screen are pulled to just past its edge. Division rounds towards
        // zero, so -1 lands on column 0, while SCREEN_WIDTH lands one column right of the picture,
        // in the gap. Corners 101 and 200 become 50 and 100, an outline 51 wide.
        int x1 = std::clamp<int>(h.x1, -1, SCREEN_WIDTH) / FACTOR;
        int y1 = std::clamp<int>(h.y1, -1, SCREEN_HEIGHT) / FACTOR;
        int x2 = std::clamp<int>(h.x2, -1, SCREEN_WIDTH) / FACTOR;
        int y2 = std::clamp<int>(h.y2, -1, SCREEN_HEIGHT) / FACTOR;
        // outline draws nothing for a width or height below 1, but the tag would still appear, so
        // the hotspot is left out whole.
        if (x2 < x1 || y2 < y1) {
            continue;
        }
        canvas.outline(left + x1, top + y1, x2 - x1 + 1, y2 - y1 + 1, colour);
        // The target's number on a dark tag just above the rectangle's
        // top-left corner, or inside it where there is no room above.
        int tagWidth = inspect::Canvas::numberWidth(shows, TAG_SCALE) + 4;
        // Moves a tag near the right edge leftwards until it fits. A tag for 12 is 14 + 4 = 18
        // pixels wide.
        int tagX = std::clamp(left + x1, left, left + THUMB_WIDTH - tagWidth);
        // The tag's last row lies on the outline's top row. With y1 = 13 it starts at row 0 and
        // fits; with y1 = 12 it would start at -1, so it goes inside, starting at y1.
        int above = y1 - TAG_HEIGHT + 1;
        int tagY =
            std::clamp(top + (above >= 0 ? above : y1), top, top + THUMB_HEIGHT - TAG_HEIGHT);
        canvas.fill(tagX, tagY, tagWidth, TAG_HEIGHT, TAG_BACKGROUND);
        canvas.number(tagX + 2, tagY + 2, shows, TAG_SCALE, colour);
    }
}

}  // namespace

const cli::CommandLine& sheetLine() {
    static const cli::CommandLine line = inspect::bookCommandLine(
        "sheet",
        "  draws every page small on one PNG, each with its number, hotspots outlined\n"
        "  and tagged with the page they lead to\n",
        {{'o', "output", "FILE.png", "the picture to write", "a file", true}});
    return line;
}

int sheetCommand(Arguments args) {
    auto read = readArguments(sheetLine(), args);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const cli::Words& words = std::get<cli::Words>(read);
    const std::optional<std::string> output = words.value("output");
    const std::string path = bookFileIn(words.operands[0]);
    try {
        checkOutputPlace(*output, {path}, "PNG");
        inspect::BookFile file = inspect::readBookFile(path);
        // Tested before the viewer is started, so the user gets a plain message and a pointer to
        // the check command.
        if (!file.opens) {
            sayError(path + ": the viewer does not open this book (see folio-pack check)");
            return 1;
        }
        inspect::ViewerPages viewer(path);
        screen::ScreenCapture capture;
        int pageCount = static_cast<int>(file.book.pages.size());
        // A book of 3 pages gets a sheet 3 columns wide, without an empty fourth. There must be at
        // least one page, since columns divides on the next line.
        int columns = std::min(COLUMNS, pageCount);
        // Rounds up: 9 pages in 4 columns give (9 + 3) / 4 = 3 rows.
        int rows = (pageCount + columns - 1) / columns;
        int cellWidth = THUMB_WIDTH + GAP;
        int cellHeight = HEADER + THUMB_HEIGHT + GAP;
        // Each cell brings the gap to its right and below it; the one extra GAP each way is the
        // left and top margin.
        inspect::Canvas canvas(GAP + columns * cellWidth, GAP + rows * cellHeight, BACKGROUND);
        for (int k = 0; k < pageCount; ++k) {
            // Pages run row by row: with 4 columns, page 5 is in column 1 of row 1.
            int left = GAP + (k % columns) * cellWidth;
            int top = GAP + (k / columns) * cellHeight;
            canvas.number(left, top, k, NUMBER_SCALE, NUMBER_COLOUR);
            int pictureTop = top + HEADER;
            // One capture serves all pages, and its frame is used up here before the next page is
            // shown. The picture must go on before the hotspots, which it would otherwise cover.
            canvas.reduced(left, pictureTop, viewer.show(k, capture), SCREEN_WIDTH, SCREEN_HEIGHT,
                           FACTOR);
            drawHotspots(canvas, left, pictureTop, file.book.pages[static_cast<size_t>(k)],
                         pageCount);
        }
        png::writeRgb(*output, static_cast<uint32_t>(canvas.width()),
                      static_cast<uint32_t>(canvas.height()), canvas.rgb(), {path});
        std::printf("wrote %s: the %s of %s, %d x %d\n", output->c_str(),
                    counted(pageCount, "page").c_str(), path.c_str(), canvas.width(),
                    canvas.height());
    } catch (const std::exception& e) {
        sayError(describe(e));
        return 1;
    }
    return 0;
}

}  // namespace pack
