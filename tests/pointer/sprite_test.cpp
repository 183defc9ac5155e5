// The pointer sprite through the 64 KB display window: where its bytes land,
// how often the window moves, and what the restore leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"
#include "pointer_fixture.h"

namespace pointer_test {
namespace {

using SpriteTest = PointerFixture;

void place(Point prev, Point now) {
    pointerState.prevX = prev.x;
    pointerState.prevY = prev.y;
    pointerState.x = now.x;
    pointerState.y = now.y;
}

TEST_F(SpriteTest, RowZeroAt250By102IsSplitAcrossPositionsZeroAndOne) {
    fillScreen();
    const std::vector<uint8_t> before = screen();
    place({300, 110}, {250, 102});  // the old area lies wholly in unit 1

    redrawPointer();

    // Position 0 first, 1 for the restore, then 0 for the first 6 pixels of
    // row 0 (offsets 65,530 to 65,535) and 1 for everything after.
    EXPECT_EQ(windowMoves(newTraceLines()), (std::vector<int>{0, 1, 0, 1}));
    const std::vector<uint8_t> after = screen();
    EXPECT_EQ(after, expectedAfterRedraw(before, {300, 110}, {250, 102}, false));
    for (int c = 0; c < POINTER_WIDTH; ++c) {
        EXPECT_EQ(after[65530 + c], normalImagePixel(0, c) ? normalImagePixel(0, c) : SCREEN_BEFORE)
            << "column " << c;
    }
}

TEST_F(SpriteTest, BottomRightPositionEndsAtOffset304638ThroughPosition4) {
    fillScreen();
    const std::vector<uint8_t> before = screen();
    place({0, 0}, {POINTER_MAX_X, POINTER_MAX_Y});

    redrawPointer();

    EXPECT_EQ(windowMoves(newTraceLines()), (std::vector<int>{0, 4}));
    EXPECT_EQ(machine.windowPosition(), 4);
    std::vector<uint8_t> memory(platform::DISPLAY_MEMORY_SIZE);
    machine.copyDisplayMemory(memory.data(), 0, platform::DISPLAY_MEMORY_SIZE);
    const std::vector<uint8_t> frame(memory.begin(), memory.begin() + PICTURE_SIZE);
    EXPECT_EQ(frame, expectedAfterRedraw(before, {0, 0}, {POINTER_MAX_X, POINTER_MAX_Y}, false));

    // The last byte that differs from what the screen showed before.
    size_t highest = 0;
    for (size_t i = PICTURE_SIZE; i-- > 0;) {
        if (memory[i] != SCREEN_BEFORE) {
            highest = i;
            break;
        }
    }
    EXPECT_EQ(highest, 304638u);
    EXPECT_EQ(memory[304638], normalImagePixel(POINTER_HEIGHT - 1, POINTER_WIDTH - 1));
    EXPECT_TRUE(std::all_of(memory.begin() + PICTURE_SIZE, memory.end(),
                            [](uint8_t b) { return b == SCREEN_BEFORE || b == 0; }));
}

TEST_F(SpriteTest, WindowMovesOnlyWhenTheUnitChangesAndAtMostFiveTimes) {
    const auto movesOfRedraw = [this](Point prev, Point now) {
        place(prev, now);
        redrawPointer();
        return windowMoves(newTraceLines());
    };
    EXPECT_EQ(movesOfRedraw({510, 204}, {380, 409}), (std::vector<int>{0, 1, 2, 3, 4}))
        << "old area across units 1 and 2, new across 3 and 4";
    EXPECT_EQ(movesOfRedraw({10, 10}, {20, 20}), (std::vector<int>{0})) << "both in unit 0";

    // Positions on and around the unit boundaries (rows 102, 204, 307 and
    // 409 hold one), with the limits at either end; the restore depends only
    // on the old position, so fewer of those.
    const auto grid = [](std::initializer_list<int16_t> xs, std::initializer_list<int16_t> ys) {
        std::vector<Point> points;
        for (int16_t y : ys) {
            for (int16_t x : xs) {
                points.push_back({x, y});
            }
        }
        return points;
    };
    const std::vector<Point> points =
        grid({0, 5, 120, 128, 250, 256, 380, 384, 511, 512, 623},
             {0, 84, 90, 102, 103, 186, 200, 204, 205, 289, 300, 307, 308, 391, 409, 410, 457});
    const std::vector<Point> oldPoints =
        grid({0, 128, 256, 384, 512, 623}, {0, 90, 102, 204, 307, 409, 457});
    // From one old position to every new one, then the trace of those
    // redraws: one redraw's moves end with its retrace wait on port 0x3DA.
    for (Point prev : oldPoints) {
        for (Point now : points) {
            place(prev, now);
            redrawPointer();
        }
        std::vector<std::vector<int>> perRedraw(1);
        for (const std::string& line : newTraceLines()) {
            if (line.rfind("IN 03DA", 0) == 0) {
                if (!perRedraw.back().empty()) {
                    perRedraw.emplace_back();
                }
            } else if (line.rfind("INT 10 AX=4F05", 0) == 0) {
                perRedraw.back().push_back(windowMoves({line}).front());
            }
        }
        perRedraw.pop_back();
        ASSERT_EQ(perRedraw.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const std::vector<int>& moves = perRedraw[i];
            SCOPED_TRACE(::testing::Message() << "(" << prev.x << ", " << prev.y << ") to ("
                                              << points[i].x << ", " << points[i].y << ")");
            ASSERT_LE(moves.size(), 5u);
            EXPECT_EQ(moves.front(), 0);
            for (size_t m = 1; m < moves.size(); ++m) {
                ASSERT_NE(moves[m], moves[m - 1]) << "a move to the position already in force";
                EXPECT_LE(moves[m], 4);
            }
        }
    }
}

struct MoveCase {
    const char* name;
    Point prev;
    Point now;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class RestoreThenDrawTest : public PointerFixture,
                            public ::testing::WithParamInterface<MoveCase> {};

// The sprite stands at prev; moving it must leave only the page and the new
// sprite, whose transparent bytes show the page the restore put back.
TEST_P(RestoreThenDrawTest, LeavesThePageAndTheWholeNewSprite) {
    const MoveCase& c = GetParam();
    fillScreen();
    place({0, 400}, c.prev);
    redrawPointer();
    const std::vector<uint8_t> before = screen();

    place(c.prev, c.now);
    redrawPointer();

    const std::vector<uint8_t> after = screen();
    EXPECT_EQ(after, expectedAfterRedraw(before, c.prev, c.now, false));
    // No trace of the old sprite, not even under the new one.
    int oldSpritePixelsLeft = 0;
    int revealedUnderTransparent = 0;
    for (int r = 0; r < POINTER_HEIGHT; ++r) {
        for (int col = 0; col < POINTER_WIDTH; ++col) {
            const int offset = (c.prev.y + r) * SCREEN_WIDTH + c.prev.x + col;
            const int nr = c.prev.y + r - c.now.y;
            const int nc = c.prev.x + col - c.now.x;
            const bool underNew = nr >= 0 && nr < POINTER_HEIGHT && nc >= 0 && nc < POINTER_WIDTH;
            const bool newOpaque = underNew && normalImagePixel(nr, nc) != 0;
            if (!newOpaque && after[offset] != page->pixels[offset]) {
                ++oldSpritePixelsLeft;
            }
            if (underNew && !newOpaque && normalImagePixel(r, col) != 0) {
                ++revealedUnderTransparent;
            }
        }
    }
    EXPECT_EQ(oldSpritePixelsLeft, 0);
    if (c.prev.x != c.now.x || c.prev.y != c.now.y) {
        EXPECT_GT(revealedUnderTransparent, 0)
            << "the case shows no old pixel under a transparent one";
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, RestoreThenDrawTest,
                         ::testing::Values(MoveCase{"OnePixelRight", {300, 200}, {301, 200}},
                                           MoveCase{"OnePixelLeft", {300, 200}, {299, 200}},
                                           MoveCase{"OnePixelDown", {300, 200}, {300, 201}},
                                           MoveCase{"OnePixelUp", {300, 200}, {300, 199}},
                                           MoveCase{"Diagonal", {300, 200}, {305, 207}},
                                           MoveCase{"AcrossAUnitBoundary", {250, 102}, {251, 101}},
                                           MoveCase{"IntoTheCorner", {622, 456}, {623, 457}}),
                         [](const ::testing::TestParamInfo<MoveCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace pointer_test
