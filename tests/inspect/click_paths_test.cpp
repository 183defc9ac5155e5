// What check works out that a press does, against the viewer itself: a book
// of chained links and a loop, pressed at points in a headless folio run,
// the button held for two seconds, and the screen after one second and after
// two compared with folio-pack render of the pages that holdPress names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "tests/inspect/sample_books.h"
#include "tools/book/book_writer.h"
#include "tools/pack/inspect/click_paths.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/png/png_image.h"
#include "tests/support/scratch_folder.h"

namespace {

using inspect_test::area;

// Page 0 leads to page 1, whose hotspot 1 leads on to page 3 in the same
// press; page 1's hotspot 0 leads to page 2, whose whole screen leads back to
// page 0: a press held there goes round 1, 2, 0 for as long as it is held.
book::Book chainedBook() {
    book::Book b = inspect_test::cleanBook();
    book::Page plain = b.pages[1];
    b.pages.assign(4, plain);
    b.pages[0].hotspots = {area(1, 1, 0, 0, 320, 240)};
    b.pages[1].hotspots = {area(1, 2, 100, 100, 400, 300), area(1, 3, 200, 150, 300, 200)};
    b.pages[2].hotspots = {area(1, 0, -1, -1, 640, 480)};
    b.pages[3].hotspots = {area(1, 0, 500, 400, 600, 450)};
    // Each page its own colours, so that the screens tell them apart.
    for (size_t k = 0; k < b.pages.size(); ++k)
        b.pages[k].palette[0] = static_cast<uint8_t>(10 * k);
    return b;
}

struct HeldCase {
    int x, y;
    std::vector<int> clickFollows;  // the pages one click shows, in order
    int afterOneSecond, afterTwoSeconds;
    bool endless;
};

const HeldCase HELD_CASES[] = {
    {250, 170, {1, 3}, 3, 3, false},  // through page 1, and no further
    {150, 120, {1}, 2, 1, true},      // on round the loop
    {50, 50, {1}, 1, 1, false},       // page 1 has nothing under the point
    {330, 120, {}, 0, 0, false},      // outside page 0's hotspot
};

int runQuietly(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClickPaths, FollowAClickAndAHeldPressAsTheViewerDoes) {
    book::Book book = chainedBook();
    for (const HeldCase& c : HELD_CASES) {
        SCOPED_TRACE("at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        std::vector<int> shown;
        for (const inspect::FollowedLink& link : inspect::followClick(book, 0, c.x, c.y))
            shown.push_back(link.to);
        EXPECT_EQ(shown, c.clickFollows);
        inspect::HeldPress held = inspect::holdPress(book, 0, c.x, c.y);
        EXPECT_EQ(held.pageAfterTicks(32), c.afterOneSecond);
        EXPECT_EQ(held.pageAfterTicks(64), c.afterTwoSeconds);
        EXPECT_EQ(held.endless, c.endless);
    }
}

TEST(ClickPaths, AHeldPressEndsWhereTheViewerShowsIt) {
    book::Book book = chainedBook();
    test_support::ScratchFolder folderScratch("held-press");
    std::string folder = folderScratch.string();
    std::string data = folder + "/data";
    inspect_test::writeBook(data, book::serialize(book));
    inspect::ViewerPages viewer(data);
    std::vector<inspect::RgbFrame> frames;
    for (int k = 0; k < viewer.pageCount(); ++k)
        frames.push_back(viewer.show(k));
    // The page on the screen, bar the pointer at (px, py), which stays drawn
    // where no link was followed.
    auto pageShown = [&](const std::string& snapshot, int px, int py) {
        png::Image screen = png::read(snapshot);
        for (size_t k = 0; k < frames.size(); ++k) {
            bool same = true;
            for (size_t i = 0; same && i < frames[k].rgb.size() / 3; ++i) {
                int x = static_cast<int>(i % SCREEN_WIDTH), y = static_cast<int>(i / SCREEN_WIDTH);
                bool underPointer = x >= px && x < px + 16 && y >= py && y < py + 19;
                same = underPointer || std::equal(&frames[k].rgb[3 * i], &frames[k].rgb[3 * i + 3],
                                                  &screen.rgba[4 * i]);
            }
            if (same)
                return static_cast<int>(k);
        }
        return -1;
    };
    for (const HeldCase& c : HELD_CASES) {
        SCOPED_TRACE("at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        inspect::HeldPress held = inspect::holdPress(book, 0, c.x, c.y);
        // A second of ticks after the press is seen, and another.
        std::ofstream(folder + "/held.script")
            << "wait 2\nmove " << c.x << " " << c.y << "\nwait 1\npress\nwait 32\nsnapshot "
            << folder << "/one.png\nwait 32\nsnapshot " << folder << "/two.png\nkey\n";
        ASSERT_EQ(
            runQuietly(std::string(FOLIO_EXECUTABLE) + " --headless --clock virtual --script " +
                       folder + "/held.script " + folder),
            0);
        EXPECT_EQ(pageShown(folder + "/one.png", c.x, c.y), held.pageAfterTicks(32));
        EXPECT_EQ(pageShown(folder + "/two.png", c.x, c.y), held.pageAfterTicks(64));
    }
}

}  // namespace
