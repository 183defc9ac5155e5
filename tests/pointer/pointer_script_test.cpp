// The pointer in whole runs of folio, driven by scripts on the virtual clock:
// the hand over a link, the new page after a press, the pointer hidden by the
// frame copy until the mouse moves again, and the hold-off of a held button.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/png/png_image.h"

namespace {

using Colour = std::array<uint8_t, 3>;

// Palette indices of the two pointer images, and their 6-bit colours.
constexpr uint8_t ARROW_INDEX = 3;
constexpr uint8_t HAND_INDEX = 4;
constexpr Colour ARROW_COLOUR = {63, 63, 63};
constexpr Colour HAND_COLOUR = {63, 63, 0};

constexpr int SPRITE_WIDTH = 16;
constexpr int SPRITE_HEIGHT = 19;
constexpr int HAND_OFFSET = 512;

// Transparent pixels on a pattern, so that the page shows through both images.
bool opaque(int r, int c) {
    return (r + 2 * c) % 3 != 0;
}

book::Book bookWithPointerImages() {
    book::Book b = test_books::twoPageBook();
    for (int r = 0; r < SPRITE_HEIGHT; ++r) {
        for (int c = 0; c < SPRITE_WIDTH; ++c) {
            b.cursorImages[r * SPRITE_WIDTH + c] = opaque(r, c) ? ARROW_INDEX : 0;
            b.cursorImages[HAND_OFFSET + r * SPRITE_WIDTH + c] = opaque(r, c) ? HAND_INDEX : 0;
        }
    }
    for (book::Page& page : b.pages) {
        for (auto [index, colour] :
             {std::pair{ARROW_INDEX, ARROW_COLOUR}, {HAND_INDEX, HAND_COLOUR}}) {
            page.palette[index * 3] = colour[2];  // stored blue, green, red
            page.palette[index * 3 + 1] = colour[1];
            page.palette[index * 3 + 2] = colour[0];
        }
    }
    return b;
}

Colour onScreen(const Colour& sixBit) {
    return {test_books::shown(sixBit[0]), test_books::shown(sixBit[1]),
            test_books::shown(sixBit[2])};
}

// How many pixels of the snapshot differ from the page colour with, when
// given, a pointer image of the given colour at (x, y).
int differences(const png::Image& image, const Colour& page, const Colour* pointer = nullptr,
                int x = 0, int y = 0) {
    int count = 0;
    for (uint32_t py = 0; py < image.height; ++py) {
        for (uint32_t px = 0; px < image.width; ++px) {
            const int r = static_cast<int>(py) - y;
            const int c = static_cast<int>(px) - x;
            const bool inSprite = pointer != nullptr && r >= 0 && r < SPRITE_HEIGHT && c >= 0 &&
                                  c < SPRITE_WIDTH && opaque(r, c);
            const Colour& expected = inSprite ? *pointer : page;
            const uint8_t* got = &image.rgba[(py * image.width + px) * 4];
            if (got[0] != expected[0] || got[1] != expected[1] || got[2] != expected[2]) {
                ++count;
            }
        }
    }
    return count;
}

TEST(PointerScript, HandOverALinkThenTheNewPageThenThePointerOnlyAfterTheNextMove) {
    test_support::ScratchFolder workScratch("pointer-script");
    const std::string work = workScratch.string();
    test_books::writeBook(work, bookWithPointerImages());
    const test_books::Rect link = test_books::PAGE0_LINK;
    const int overX = (link.x1 + link.x2) / 2;
    const int overY = (link.y1 + link.y2) / 2;
    std::ofstream(work + "/script") << "wait 2\n"
                                    << "snapshot " << work << "/resting.png\n"
                                    << "move " << overX << " " << overY << "\n"
                                    << "wait 1\n"
                                    << "snapshot " << work << "/hand.png\n"
                                    << "press\nwait 1\nrelease\nwait 2\n"
                                    << "snapshot " << work << "/followed.png\n"
                                    << "move " << overX + 1 << " " << overY << "\n"
                                    << "wait 1\n"
                                    << "snapshot " << work << "/moved.png\n";

    const folio_process::Result result = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", work + "/script", work}, work);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Colour page0 = onScreen(test_books::PAGE0_COLOUR);
    const Colour page1 = onScreen(test_books::PAGE1_COLOUR);
    const Colour arrow = onScreen(ARROW_COLOUR);
    const Colour hand = onScreen(HAND_COLOUR);
    // No movement since page 0 went up: no pointer anywhere.
    EXPECT_EQ(differences(png::read(work + "/resting.png"), page0), 0);
    EXPECT_EQ(differences(png::read(work + "/hand.png"), page0, &hand, overX, overY), 0);
    // The frame copy of the new page covered the pointer; the mouse has not moved.
    EXPECT_EQ(differences(png::read(work + "/followed.png"), page1), 0);
    // Page 1's link is elsewhere: the normal image, one pixel to the right.
    EXPECT_EQ(differences(png::read(work + "/moved.png"), page1, &arrow, overX + 1, overY), 0);
}

// The colour of one pixel of a snapshot.
Colour pixelAt(const std::string& path, int x, int y) {
    const png::Image image = png::read(path);
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// With the button held over links that lead back and forth, each followed
// link reports the button up for exactly 16 ticks; the 17th sees it held and
// follows the next one.
TEST(PointerScript, HeldButtonFollowsTheNextLinkAtTheSeventeenthTick) {
    test_support::ScratchFolder workScratch("pointer-hold-off");
    const std::string work = workScratch.string();
    book::Book b = test_books::twoPageBook();
    const test_books::Rect link = test_books::PAGE0_LINK;
    b.pages[1].hotspots[0].x1 = static_cast<int16_t>(link.x1);
    b.pages[1].hotspots[0].y1 = static_cast<int16_t>(link.y1);
    b.pages[1].hotspots[0].x2 = static_cast<int16_t>(link.x2);
    b.pages[1].hotspots[0].y2 = static_cast<int16_t>(link.y2);
    test_books::writeBook(work, b);
    std::ofstream(work + "/script")
        << "wait 1\n"
        << "move " << (link.x1 + link.x2) / 2 << " " << (link.y1 + link.y2) / 2 << "\n"
        << "press\n"
        << "wait 1\n"  // the press is polled, page 1 shown
        << "snapshot " << work << "/pressed.png\n"
        << "wait 16\n"  // the hold-off
        << "snapshot " << work << "/held.png\n"
        << "wait 1\n"  // the 17th tick after the link
        << "snapshot " << work << "/again.png\n";

    const folio_process::Result result = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", work + "/script", work}, work);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Colour page0 = onScreen(test_books::PAGE0_COLOUR);
    const Colour page1 = onScreen(test_books::PAGE1_COLOUR);
    const int x = test_books::PROBE_X, y = test_books::PROBE_Y;
    EXPECT_EQ(pixelAt(work + "/pressed.png", x, y), page1);
    EXPECT_EQ(pixelAt(work + "/held.png", x, y), page1);
    EXPECT_EQ(pixelAt(work + "/again.png", x, y), page0);
}

}  // namespace
