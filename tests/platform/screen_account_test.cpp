// The machine's account of screen changes: what a host needs to look at
// since it last looked, and nothing while the program rests.
#include <gtest/gtest.h>

#include <atomic>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using ScreenAccountTest = platform_test::MachineTest;

// Each tick draws through the next window position and loads a colour.
std::atomic<uint16_t> nextPosition{1};

void drawingHandler() {
    pc::Registers regs{};
    regs.ax = 0x4F05;
    regs.dx = nextPosition.fetch_add(1);
    pc::interrupt(0x10, regs);
    pc::displayWindow()[0] = 0x2A;
    pc::outPort(0x3C8, 7);
    pc::outPort(0x3C9, static_cast<uint8_t>(regs.dx));
}

int restingProgram() {
    pc::Registers regs{};
    regs.ax = 0x4F02;
    regs.bx = 0x101;
    pc::interrupt(0x10, regs);
    pc::dos::setVector(0x1C, {0x0167, drawingHandler});
    while (!pc::dos::inputStatus()) {
    }
    return 0;
}

TEST_F(ScreenAccountTest, SaysWhatTheProgramMayHaveChangedSinceTheLastLook) {
    nextPosition = 1;
    machine().start(restingProgram);
    ASSERT_TRUE(machine().waitUntilIdle());
    const platform::ScreenChanges first = machine().takeScreenChanges();
    EXPECT_TRUE(first.modeOrColours) << "the first look, after a mode set";
    EXPECT_EQ(first.positions, 0xFF) << "a mode set clears all of display memory";
    EXPECT_FALSE(machine().takeScreenChanges().any()) << "resting, nothing ran";

    for (uint8_t position = 1; position <= 3; ++position) {
        machine().runTicks(1);
        const platform::ScreenChanges tick = machine().takeScreenChanges();
        EXPECT_TRUE(tick.modeOrColours) << "a DAC write";
        EXPECT_EQ(tick.positions, 1u << position) << "the position drawn through";
        EXPECT_FALSE(machine().takeScreenChanges().any()) << "nothing since";
    }
    machine().enterKey(0x011B);
    EXPECT_EQ(machine().waitForExit(), 0);
}

}  // namespace
