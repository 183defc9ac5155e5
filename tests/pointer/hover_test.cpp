// The choice of the pointer image over the page's hotspot rectangles.
#include <gtest/gtest.h>

#include <vector>

#include "pointer/pointer_state.h"
#include "pointer/sprite.h"
#include "pointer_fixture.h"

namespace pointer_test {
namespace {

struct Rect {
    int16_t x1, y1, x2, y2;
};

struct HoverCase {
    const char* name;
    std::vector<Rect> rects;
    // Must not exceed the number of rectangles in the case, because hoverRects keeps what earlier
    // tests left in its later entries.
    int16_t count;  // hotspotCount, which may disagree with the rectangles
    Point at;
    bool hand;
};

void PrintTo(const HoverCase& c, std::ostream* os) {
    *os << c.name;
}

// PointerFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HoverTest : public PointerFixture, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverTest, ChoosesTheImageAndDrawsIt) {
    const HoverCase& c = GetParam();
    for (size_t i = 0; i < c.rects.size(); ++i) {
        hoverRects.x1[i] = c.rects[i].x1;
        hoverRects.y1[i] = c.rects[i].y1;
        hoverRects.x2[i] = c.rects[i].x2;
        hoverRects.y2[i] = c.rects[i].y2;
    }
    hotspotCount = c.count;
    // Starts at the opposite of the expected image, so an updateHover() that left the field alone
    // would fail.
    pointerState.cursorOffset = c.hand ? 0 : HAND_IMAGE_OFFSET;  // overwritten either way
    // Far enough from every case's position that the restored and drawn areas don't overlap: the
    // nearest, (300, 300), reaches only column 315.
    pointerState.prevX = 400;
    pointerState.prevY = 300;
    pointerState.x = c.at.x;
    pointerState.y = c.at.y;
    fillScreen();
    const std::vector<uint8_t> before = screen();

    updateHover();

    EXPECT_EQ(pointerState.cursorOffset, c.hand ? HAND_IMAGE_OFFSET : 0);
    EXPECT_EQ(screen(), expectedAfterRedraw(before, {400, 300}, c.at, c.hand));
}

const Rect BOX{100, 100, 200, 150};
const Rect CROSSING{120, 110, 300, 200};

// The eight fillers end at 10, so (150, 120) hits only index 8 and a search that stops early finds
// nothing.
std::vector<Rect> nineWithHitInLast() {
    std::vector<Rect> rects(9, Rect{0, 0, 10, 10});
    rects[8] = BOX;
    return rects;
}

// Edges lie outside: x = 100 and x = 200 miss BOX, 101 and 199 hit. In HitBeyondCount, (110, 105)
// is inside BOX at index 1, but a count of 1 admits only CROSSING, which starts at x = 120. In
// NegativeCornerSigned, -10 read as unsigned would be 65526 and the hit at 0 would be lost.
INSTANTIATE_TEST_SUITE_P(
    Rules, HoverTest,
    ::testing::Values(HoverCase{"Inside", {BOX}, 1, {150, 120}, true},
                      HoverCase{"JustInsideTopLeft", {BOX}, 1, {101, 101}, true},
                      HoverCase{"JustInsideBottomRight", {BOX}, 1, {199, 149}, true},
                      HoverCase{"OnLeftEdge", {BOX}, 1, {100, 120}, false},
                      HoverCase{"OnRightEdge", {BOX}, 1, {200, 120}, false},
                      HoverCase{"OnTopEdge", {BOX}, 1, {150, 100}, false},
                      HoverCase{"OnBottomEdge", {BOX}, 1, {150, 150}, false},
                      HoverCase{"Outside", {BOX}, 1, {300, 300}, false},
                      HoverCase{"InBothOverlapping", {BOX, CROSSING}, 2, {150, 120}, true},
                      HoverCase{"InFirstOfOverlapping", {BOX, CROSSING}, 2, {110, 105}, true},
                      HoverCase{"InSecondOfOverlapping", {BOX, CROSSING}, 2, {250, 180}, true},
                      HoverCase{"InLastOfNine", nineWithHitInLast(), 9, {150, 120}, true},
                      HoverCase{"CountZero", {BOX}, 0, {150, 120}, false},
                      HoverCase{"CountNegative", {BOX}, -1, {150, 120}, false},
                      HoverCase{"HitBeyondCount", {CROSSING, BOX}, 1, {110, 105}, false},
                      HoverCase{"NegativeCornerSigned", {Rect{-10, -10, 50, 50}}, 1, {0, 0}, true}),
    [](const ::testing::TestParamInfo<HoverCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pointer_test
