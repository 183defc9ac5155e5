// The tick handler's steps on chosen mouse-driver states.
#include <gtest/gtest.h>

#include <climits>

#include "pointer/pointer_state.h"
#include "pointer/tick_handler.h"
#include "pointer_fixture.h"

namespace pointer_test {
namespace {

using TickHandlerTest = PointerFixture;

struct ButtonCase {
    // Bit 0 is the left button, bit 1 the right and bit 2 the middle one.
    uint16_t buttons;  // BX as the driver reports it
    uint8_t expected;
};

class ButtonPollTest : public PointerFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonPollTest, ButtonDownIsTheLeftButtonAsPolled) {
    const ButtonCase& c = GetParam();
    pointerState.buttonDown = c.expected ^ 1;  // the poll must overwrite it either way
    driverState(123, 321, c.buttons);

    tickHandler();

    EXPECT_EQ(pointerState.buttonDown, c.expected);
    EXPECT_EQ(pointerState.x, 123);
    EXPECT_EQ(pointerState.y, 321);
}

// The values 2 and 4 must read as up and 3 and 5 as down, so a handler that tested BX for nonzero,
// or for equality with 1, would fail.
INSTANTIATE_TEST_SUITE_P(Buttons, ButtonPollTest,
                         ::testing::Values(ButtonCase{0, 0}, ButtonCase{1, 1}, ButtonCase{2, 0},
                                           ButtonCase{3, 1}, ButtonCase{4, 0}, ButtonCase{5, 1}));

TEST_F(TickHandlerTest, PollsFirstAndAcknowledgesLastAfterTheRedraw) {
    pointerState.tracking = 1;
    driverState(40, 30, 0);
    // Taken as a baseline, so the check below counts only this tick's acknowledgement.
    const uint64_t acknowledged = machine.endOfInterrupts();

    tickHandler();

    // Fetched once and shared by the checks, since a second call would return nothing.
    const std::vector<std::string> lines = newTraceLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front().rfind("INT 33 AX=0003", 0), 0u) << lines.front();
    // Writing 20 to port 20 is the end-of-interrupt command; sent last, it keeps the interrupt
    // controller from delivering another timer tick during the redraw.
    EXPECT_EQ(lines.back(), "OUT 0020 20");
    EXPECT_FALSE(windowMoves(lines).empty()) << "the pointer moved and tracking is on";
    EXPECT_EQ(machine.endOfInterrupts(), acknowledged + 1);
}

// The count is used up while it is above zero: tick 1 leaves 15, tick 16 leaves 0 and still
// reports the button up, and tick 17 finds 0 and lets the poll through.
TEST_F(TickHandlerTest, HoldOffReportsTheButtonUpForSixteenTicksThenTheTruth) {
    driverState(10, 10, 1);
    pointerState.holdOffTicks = 16;

    for (int tick = 1; tick <= 16; ++tick) {
        tickHandler();
        EXPECT_EQ(pointerState.buttonDown, 0) << "tick " << tick;
        EXPECT_EQ(pointerState.holdOffTicks, 16 - tick) << "tick " << tick;
    }
    tickHandler();
    EXPECT_EQ(pointerState.buttonDown, 1) << "tick 17";
    EXPECT_EQ(pointerState.holdOffTicks, 0);

    driverState(10, 10, 0);
    tickHandler();
    EXPECT_EQ(pointerState.buttonDown, 0) << "released after the hold-off";
}

class SpentHoldOffTest : public PointerFixture, public ::testing::WithParamInterface<int32_t> {};

TEST_P(SpentHoldOffTest, LeavesThePollAlone) {
    driverState(10, 10, 1);
    pointerState.holdOffTicks = GetParam();

    tickHandler();

    EXPECT_EQ(pointerState.buttonDown, 1);
    EXPECT_EQ(pointerState.holdOffTicks, GetParam());
}

// Counting down from INT32_MIN would overflow, and any nonzero test would take -1 for a running
// hold-off; the handler must act on positive counts only.
INSTANTIATE_TEST_SUITE_P(ZeroOrBelow, SpentHoldOffTest, ::testing::Values(0, -1, -16, INT32_MIN));

TEST_F(TickHandlerTest, DrawsOnlyWhenTrackingAndMoved) {
    fillScreen();
    const std::vector<uint8_t> untouched = screen();

    // Tracking off: the position is followed, nothing drawn.
    driverState(300, 200, 0);
    tickHandler();
    EXPECT_TRUE(windowMoves(newTraceLines()).empty());
    EXPECT_EQ(screen(), untouched);
    EXPECT_EQ(pointerState.x, 300);
    EXPECT_EQ(pointerState.y, 200);
    // The previous position follows even with tracking off. Otherwise the next tick with tracking
    // on would see a movement from (0, 0) and draw, though the mouse is at rest.
    EXPECT_EQ(pointerState.prevX, 300);
    EXPECT_EQ(pointerState.prevY, 200);

    // Tracking back on with the mouse at rest: still nothing.
    pointerState.tracking = 1;
    tickHandler();
    EXPECT_TRUE(windowMoves(newTraceLines()).empty());
    EXPECT_EQ(screen(), untouched);

    // The first movement, by one pixel, draws.
    driverState(301, 200, 0);
    tickHandler();
    EXPECT_FALSE(windowMoves(newTraceLines()).empty());
    const std::vector<uint8_t> drawn = screen();
    // No sprite was ever drawn at (300, 200), yet page pixels are expected there: the redraw
    // restores the old area regardless of what it showed.
    EXPECT_EQ(drawn, expectedAfterRedraw(untouched, {300, 200}, {301, 200}, false));
    EXPECT_EQ(pointerState.prevX, 301);

    // At rest again: nothing more.
    tickHandler();
    EXPECT_TRUE(windowMoves(newTraceLines()).empty());
    // Compared with the drawn screen, not the untouched one, as the sprite must stay in place
    // while the mouse rests.
    EXPECT_EQ(screen(), drawn);
}

}  // namespace
}  // namespace pointer_test
