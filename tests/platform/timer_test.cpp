#include <pthread.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;
using TimerTest = MachineTest;

void programTimer(uint16_t divisor) {
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, pc::lowByte(divisor));
    pc::outPort(0x40, pc::highByte(divisor));
}

TEST_F(TimerTest, RateIsTheInputClockOverTheDivisor) {
    const struct {
        uint16_t divisor;
        double rate;
    } cases[] = {
        {0, 1193182.0 / 65536},  // 0 stands for 65,536: the PC's 18.2 per second
        {0xFFFF, 1193182.0 / 65535},
        {37273, 1193182.0 / 37273},  // 32.01 per second
        {1, 1193182.0},
        {0x1234, 1193182.0 / 0x1234},
    };
    for (const auto& c : cases) {
        programTimer(c.divisor);
        EXPECT_EQ(machine().timerDivisor(), c.divisor);
        EXPECT_DOUBLE_EQ(machine().tickRate(), c.rate) << c.divisor;
    }
}

TEST_F(TimerTest, DivisorTakesEffectWithItsHighByte) {
    EXPECT_EQ(machine().timerDivisor(), 0) << "the PC's own rate at power-on";
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0x99);
    EXPECT_EQ(machine().timerDivisor(), 0);
    pc::outPort(0x40, 0x91);
    EXPECT_EQ(machine().timerDivisor(), 0x9199);
    // A new control word starts again with the low byte.
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0xFF);
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, 0x34);
    pc::outPort(0x40, 0x12);
    EXPECT_EQ(machine().timerDivisor(), 0x1234);
}

TEST_F(TimerTest, EndOfInterruptIsCounted) {
    pc::outPort(0x20, 0x20);
    pc::outPort(0x20, 0x0B);  // not an end of interrupt
    pc::outPort(0x21, 0x20);
    pc::outPort(0x20, 0x20);
    EXPECT_EQ(machine().endOfInterrupts(), 2u);
}

// The real clock's ticks reach the INT 1Ch handler on the processor thread
// only, and stop reaching it once the vector is put back.
std::atomic<pthread_t> processorThread;
std::atomic<int> ticksOnProcessor{0};
std::atomic<int> ticksElsewhere{0};
std::atomic<bool> vectorRestored{false};
std::atomic<bool> stopProgram{false};

void countingTickHandler() {
    if (pthread_equal(pthread_self(), processorThread.load())) {
        ticksOnProcessor.fetch_add(1);
    } else {
        ticksElsewhere.fetch_add(1);
    }
    pc::outPort(0x20, 0x20);
}

int realClockProgram() {
    processorThread = pthread_self();
    const pc::InterruptVector saved = pc::dos::getVector(0x1C);
    pc::dos::setVector(0x1C, {0x0167, countingTickHandler});
    programTimer(1193182 / 1000);  // a thousand ticks per second
    while (ticksOnProcessor.load() < 5) {
        pc::dos::inputStatus();
    }
    pc::dos::setVector(0x1C, saved);
    vectorRestored = true;
    while (!stopProgram.load()) {
        pc::dos::inputStatus();
    }
    return 0;
}

TEST_F(TimerTest, RealClockTicksRunTheVectorOnTheProcessorThread) {
    machine_.reset();
    auto settings = testSettings();
    settings.clock = platform::Clock::real;
    boot(settings);
    machine().start(realClockProgram);
    while (!vectorRestored.load()) {
        machine().runTicks(1);
    }
    const int counted = ticksOnProcessor.load();
    const uint64_t eois = machine().endOfInterrupts();
    machine().runTicks(20);
    stopProgram = true;
    EXPECT_EQ(machine().waitForExit(), 0);
    EXPECT_EQ(ticksElsewhere.load(), 0);
    EXPECT_EQ(ticksOnProcessor.load(), counted) << "the BIOS vector is back: nothing counts";
    EXPECT_EQ(machine().endOfInterrupts(), eois);
    EXPECT_GE(machine().ticksDelivered(), static_cast<uint64_t>(counted));
}

// A run that starts on the virtual clock and turns real: ticks come only
// from runTicks before, and from the timer alone after.
std::atomic<int> ticksCounted{0};
std::atomic<bool> stopIdling{false};

void tickCounter() {
    ticksCounted.fetch_add(1);
    pc::outPort(0x20, 0x20);
}

int idlingProgram() {
    const pc::InterruptVector saved = pc::dos::getVector(0x1C);
    pc::dos::setVector(0x1C, {0x0167, tickCounter});
    programTimer(1193182 / 1000);
    while (!stopIdling.load()) {
        pc::dos::inputStatus();
    }
    pc::dos::setVector(0x1C, saved);
    return 0;
}

TEST_F(TimerTest, VirtualClockTurnsReal) {
    if (platform_test::ticksUnderTest() != platform::Ticks::signal) {
        EXPECT_THROW(machine().switchToRealClock(), std::logic_error);
        return;  // only the signal back end turns real
    }
    machine().start(idlingProgram);
    ASSERT_TRUE(machine().waitUntilIdle());
    machine().runTicks(3);
    EXPECT_EQ(ticksCounted.load(), 3) << "the virtual clock: the ticks asked for, no more";
    machine().switchToRealClock();
    machine().switchToRealClock();  // a second time changes nothing
    // The timer's own ticks, with no runTicks: a thousand a second (the
    // deadline only keeps a broken switch from hanging the suite).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ticksCounted.load() < 20 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_GE(ticksCounted.load(), 20);
    stopIdling = true;
    EXPECT_EQ(machine().waitForExit(), 0);
    EXPECT_EQ(machine().settings().clock, platform::Clock::virtual_);
}

}  // namespace
