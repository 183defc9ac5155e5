#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;
using MouseDriverTest = MachineTest;

pc::Registers call33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = 0x7777;
    regs.cx = cx;
    regs.dx = dx;
    pc::interrupt(0x33, regs);
    return regs;
}

TEST_F(MouseDriverTest, StartsAtTheOriginWithNoButtonDown) {
    const pc::Registers status = call33(3);
    EXPECT_EQ(status.bx, 0);
    EXPECT_EQ(status.cx, 0);
    EXPECT_EQ(status.dx, 0);
}

TEST_F(MouseDriverTest, ResetReportsTwoButtonMouse) {
    const pc::Registers reset = call33(0);
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.bx, 2);
}

// The host's position is clamped to the limits when the program reads it.
TEST_F(MouseDriverTest, PositionIsClampedToTheLimits) {
    call33(0);
    call33(7, 0, 623);
    call33(8, 0, 457);
    const struct {
        int x, y;
        uint16_t cx, dx;
    } cases[] = {
        {0, 0, 0, 0},         {300, 200, 300, 200}, {623, 457, 623, 457},  {624, 458, 623, 457},
        {639, 479, 623, 457}, {-5, -1, 0, 0},       {5000, -9000, 623, 0},
    };
    for (const auto& c : cases) {
        machine().moveMouse(c.x, c.y);
        const pc::Registers status = call33(3);
        EXPECT_EQ(status.cx, c.cx) << c.x;
        EXPECT_EQ(status.dx, c.dx) << c.y;
    }
}

TEST_F(MouseDriverTest, ReversedLimitsAreSwappedAndResetRestoresTheFullRange) {
    call33(7, 500, 100);
    call33(8, 300, 50);
    machine().moveMouse(600, 10);
    pc::Registers status = call33(3);
    EXPECT_EQ(status.cx, 500);
    EXPECT_EQ(status.dx, 50);
    machine().moveMouse(20, 400);
    status = call33(3);
    EXPECT_EQ(status.cx, 100);
    EXPECT_EQ(status.dx, 300);

    call33(0);
    machine().moveMouse(639, 479);
    status = call33(3);
    EXPECT_EQ(status.cx, 639);
    EXPECT_EQ(status.dx, 479);
    machine().moveMouse(700, 500);
    status = call33(3);
    EXPECT_EQ(status.cx, 639);
    EXPECT_EQ(status.dx, 479);
}

TEST_F(MouseDriverTest, ReportsTheHostsButtons) {
    for (uint16_t buttons : {1, 2, 3, 0}) {
        machine().setMouseButtons(buttons);
        EXPECT_EQ(call33(3).bx, buttons);
    }
}

// The host counts status answers as the viewer's ticks; other calls do not count.
TEST_F(MouseDriverTest, CountsStatusAnswersOnly) {
    EXPECT_EQ(machine().mouseStatusAnswers(), 0u);
    call33(3);
    call33(0);
    call33(7);
    call33(3);
    EXPECT_EQ(machine().mouseStatusAnswers(), 2u);
}

// A press the host delivered since the last status call is reported down once,
// even when the button is up again by then; a held button stays down.
TEST_F(MouseDriverTest, APressBetweenTwoPollsIsReportedOnce) {
    machine().setMouseButtons(1);
    machine().setMouseButtons(0);
    EXPECT_EQ(call33(3).bx, 1);
    EXPECT_EQ(call33(3).bx, 0);

    machine().setMouseButtons(2);
    EXPECT_EQ(call33(3).bx, 2);
    machine().setMouseButtons(2);  // still held: no new press
    EXPECT_EQ(call33(3).bx, 2);
    machine().setMouseButtons(3);
    machine().setMouseButtons(0);
    EXPECT_EQ(call33(3).bx, 1);  // only the left button was pressed anew
    EXPECT_EQ(call33(3).bx, 0);

    machine().setMouseButtons(1);
    machine().setMouseButtons(0);
    call33(0);  // a reset forgets it
    EXPECT_EQ(call33(3).bx, 0);
}

TEST_F(MouseDriverTest, AbsentDriverLeavesEveryRegisterAsItWas) {
    machine_.reset();
    auto settings = testSettings();
    settings.mousePresent = false;
    boot(settings);
    machine().moveMouse(10, 20);
    for (uint16_t ax : {0, 3, 7, 8}) {
        const pc::Registers after = call33(ax, 0x1111, 0x2222);
        EXPECT_EQ(after.ax, ax);
        EXPECT_EQ(after.bx, 0x7777);
        EXPECT_EQ(after.cx, 0x1111);
        EXPECT_EQ(after.dx, 0x2222);
    }
}

}  // namespace
