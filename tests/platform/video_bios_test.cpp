#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "platform/pc.h"
#include "platform/video_bios.h"
#include "tests/support/sanitizers.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;
using VideoBiosTest = MachineTest;
using VideoBiosDeathTest = MachineTest;

pc::Registers call10(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    pc::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = 0x1234;
    regs.dx = dx;
    pc::interrupt(0x10, regs);
    return regs;
}

uint8_t displayByte(platform::Machine& machine, uint32_t offset) {
    uint8_t byte = 0;
    machine.copyDisplayMemory(&byte, offset, 1);
    return byte;
}

// A byte written through the window, at the address fetched after the move,
// lands at position * 64 KB + offset. A move alone shows nothing new on the
// screen, so the host's hint of a change stays as it was.
TEST_F(VideoBiosTest, WindowShowsDisplayMemoryAtItsPosition) {
    ASSERT_EQ(call10(0x4F02, 0x0101).ax, 0x004F);
    const uint64_t generation = machine().displayGeneration();
    for (uint16_t position = 0; position < 8; ++position) {
        ASSERT_EQ(call10(0x4F05, 0x0000, position).ax, 0x004F);
        EXPECT_EQ(machine().windowPosition(), position);
        uint8_t* const window = pc::displayWindow();
        ASSERT_NE(window, nullptr);
        window[0] = static_cast<uint8_t>(0x10 + position);
        window[0xFFFF] = static_cast<uint8_t>(0x20 + position);
    }
    EXPECT_EQ(machine().displayGeneration(), generation);
    for (uint32_t position = 0; position < 8; ++position) {
        EXPECT_EQ(displayByte(machine(), position * 0x10000), 0x10 + position);
        EXPECT_EQ(displayByte(machine(), position * 0x10000 + 0xFFFF), 0x20 + position);
    }
    // Reading back through the window shows what another position wrote.
    call10(0x4F05, 0x0000, 3);
    EXPECT_EQ(pc::displayWindow()[0], 0x13);
}

// Debug and sanitizer builds fault on a write just outside the window, and
// on one through the address of a window since moved.
TEST_F(VideoBiosTest, GuardedBuildsFaultOnWritesOutsideTheWindow) {
    if (!platform::DISPLAY_WINDOW_GUARDED) {
        GTEST_SKIP() << "release builds leave the window unguarded";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(call10(0x4F02, 0x0101).ax, 0x004F);
    call10(0x4F05, 0x0000, 2);
    volatile uint8_t* const window = pc::displayWindow();
    window[0] = 1;
    window[0xFFFF] = 1;
    EXPECT_DEATH(window[0x10000] = 1, "");
    EXPECT_DEATH(window[-1] = 1, "");
    call10(0x4F05, 0x0000, 3);
    EXPECT_DEATH(window[0] = 1, "");
    pc::displayWindow()[0] = 1;
    EXPECT_EQ(displayByte(machine(), 3 * 0x10000), 1);
}

TEST_F(VideoBiosTest, RefusesWindowRequestsItCannotServe) {
    call10(0x4F02, 0x0101);
    call10(0x4F05, 0x0000, 2);
    const uint64_t generation = machine().displayGeneration();
    const struct {
        uint16_t bx, dx;
    } refused[] = {{0x0000, 8}, {0x0000, 0xFFFF}, {0x0001, 1}, {0x0100, 1}};
    for (const auto& request : refused) {
        EXPECT_EQ(call10(0x4F05, request.bx, request.dx).ax, 0x014F)
            << request.bx << " " << request.dx;
        EXPECT_EQ(machine().windowPosition(), 2);
    }
    EXPECT_EQ(machine().displayGeneration(), generation);
}

TEST_F(VideoBiosTest, ModeSetsClearDisplayMemoryAndReturnToWindowZero) {
    ASSERT_EQ(call10(0x4F02, 0x0101).ax, 0x004F);
    call10(0x4F05, 0x0000, 7);
    pc::displayWindow()[100] = 0xAB;
    const struct {
        uint16_t ax, bx;
        uint16_t mode;
    } sets[] = {{0x0013, 0, 0x13}, {0x4F02, 0x4101, 0x101}, {0x0003, 0, 0x03}};
    for (const auto& set : sets) {
        pc::displayWindow()[100] = 0xAB;
        const uint64_t generation = machine().displayGeneration();
        call10(set.ax, set.bx);
        EXPECT_EQ(machine().modeNumber(), set.mode);
        EXPECT_EQ(machine().videoMode(), set.mode & 0xFF);
        EXPECT_EQ(machine().windowPosition(), 0);
        EXPECT_GT(machine().displayGeneration(), generation);
        std::vector<uint8_t> memory(platform::DISPLAY_MEMORY_SIZE, 1);
        machine().copyDisplayMemory(memory.data(), 0, platform::DISPLAY_MEMORY_SIZE);
        EXPECT_EQ(std::count(memory.begin(), memory.end(), 0),
                  static_cast<long>(platform::DISPLAY_MEMORY_SIZE));
    }
}

TEST_F(VideoBiosTest, OffersOnlyMode101) {
    call10(0x0013);
    for (uint16_t mode : {0x0100, 0x0103, 0x0013, 0x0000}) {
        EXPECT_EQ(call10(0x4F02, mode).ax, 0x014F) << mode;
        EXPECT_EQ(machine().modeNumber(), 0x13);
    }
}

TEST_F(VideoBiosTest, WithoutVesaTheExtensionLeavesRegistersAsTheyWere) {
    machine_.reset();
    auto settings = testSettings();
    settings.vesaPresent = false;
    boot(settings);
    call10(0x0013);
    for (uint16_t ax : {0x4F02, 0x4F05}) {
        const pc::Registers after = call10(ax, 0x0101, 1);
        EXPECT_EQ(after.ax, ax);
        EXPECT_EQ(after.bx, 0x0101);
        EXPECT_EQ(after.cx, 0x1234);
        EXPECT_EQ(after.dx, 1);
    }
    EXPECT_EQ(machine().modeNumber(), 0x13);
    EXPECT_EQ(machine().windowPosition(), 0);
}

// Draws while the host watches: mode sets, window moves, drawing through the
// window and DAC loads, then an idle main loop.
int drawingProgram() {
    for (int round = 0; round < 20; ++round) {
        call10(0x4F02, 0x0101);
        for (uint16_t position = 0; position < 5; ++position) {
            call10(0x4F05, 0x0000, position);
            std::fill_n(pc::displayWindow(), 0x10000, static_cast<uint8_t>(round + position));
        }
        pc::outPort(0x3C8, 0);
        for (int component = 0; component < 768; ++component) {
            pc::outPort(0x3C9, static_cast<uint8_t>(round));
        }
    }
    while (!pc::dos::inputStatus()) {
    }
    return 0;
}

// The host copies the screen while the program draws (the thread sanitizer
// checks that this is no data race), and sees the last frame once idle.
TEST_F(VideoBiosTest, HostCopiesTheScreenWhileTheProgramDraws) {
    machine_.reset();
    auto settings = testSettings();
    settings.keepTrace = false;
    boot(settings);
    std::atomic<bool> idle{false};
    std::thread monitor([&] {
        std::vector<uint8_t> frame(640 * 480);
        uint8_t dac[platform::DAC_ENTRIES * 3];
        while (!idle.load()) {
            machine().copyDisplayMemory(frame.data(), 0, static_cast<uint32_t>(frame.size()));
            machine().copyDac(dac);
            (void)machine().displayGeneration();
            (void)machine().windowPosition();
            (void)machine().modeNumber();
        }
    });
    machine().start(drawingProgram);
    EXPECT_TRUE(machine().waitUntilIdle());
    idle = true;
    monitor.join();
    std::vector<uint8_t> frame(platform::DISPLAY_MEMORY_SIZE);
    machine().copyDisplayMemory(frame.data(), 0, platform::DISPLAY_MEMORY_SIZE);
    for (uint32_t position = 0; position < 8; ++position) {
        const uint8_t expected = position < 5 ? static_cast<uint8_t>(19 + position) : 0;
        EXPECT_EQ(std::count(frame.begin() + position * 0x10000,
                             frame.begin() + (position + 1) * 0x10000, expected),
                  0x10000)
            << position;
    }
    uint8_t dac[platform::DAC_ENTRIES * 3];
    machine().copyDac(dac);
    EXPECT_EQ(std::count(dac, dac + sizeof dac, 19), static_cast<long>(sizeof dac));
    machine().enterKey(0x011B);
    EXPECT_EQ(machine().waitForExit(), 0);
}

// Whatever the clock, a read of the input status returns during a retrace
// (the real clock sleeps until one begins), so one read ends a retrace wait.
TEST_F(VideoBiosTest, InputStatusReadsReturnInRetrace) {
    for (platform::Clock clock : {platform::Clock::virtual_, platform::Clock::real}) {
        machine_.reset();
        auto settings = testSettings();
        settings.clock = clock;
        boot(settings);
        for (int read = 0; read < 5; ++read) {
            EXPECT_EQ(pc::inPort(0x3DA) & 0x08, 0x08);
        }
    }
}

// The host's copy is left out of the address sanitizer's checks and checked
// whole first: a buffer a byte short of the copy asked for is still reported.
TEST_F(VideoBiosDeathTest, ACopyIntoABufferAByteShortIsReportedUnderTheAddressSanitizer) {
#ifndef FOLIO_TEST_ASAN
    GTEST_SKIP() << "only the address sanitizer checks the buffer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> frame(640 * 480 - 1);
    EXPECT_DEATH(machine().copyDisplayMemory(frame.data(), 0, 640 * 480),
                 "AddressSanitizer.*WRITE");
    machine().copyDisplayMemory(frame.data(), 0, static_cast<uint32_t>(frame.size()));
#endif
}

}  // namespace
