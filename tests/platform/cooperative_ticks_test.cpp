// The cooperative tick back end under Machine::run: the program on the
// calling thread, ticks only where it waits for the machine.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <stdexcept>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

int64_t nowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepUntil(int64_t untilNs) {
    const timespec until{static_cast<time_t>(untilNs / 1000000000),
                         static_cast<long>(untilNs % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

platform::Settings cooperativeSettings() {
    platform::Settings settings = platform_test::testSettings();
    settings.ticks = platform::Ticks::cooperative;
    settings.clock = platform::Clock::real;
    return settings;
}

// The machine the host's wait enters keys into.
platform::Machine* host = nullptr;
// The host's wait: how often it was called, and after how many calls it
// enters a key (0: never).
int waits = 0;
int keyAfterWaits = 0;
bool waitedWithoutDeadline = false;

void hostWait(int64_t untilNs) {
    ++waits;
    if (untilNs < 0) {
        waitedWithoutDeadline = true;
    } else {
        sleepUntil(untilNs);
    }
    if (waits == keyAfterWaits) {
        host->enterKey(0x011B);
    }
}

// The program: ticks and passes of its main loop, and where its handler ran.
int ticks = 0;
int passes = 0;
bool handlerOffTheHostThread = false;
pthread_t hostThread{};

void countTick() {
    ++ticks;
    handlerOffTheHostThread |= !pthread_equal(pthread_self(), hostThread);
}

void programTimer(uint16_t divisor) {
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, pc::lowByte(divisor));
    pc::outPort(0x40, pc::highByte(divisor));
}

int pollingProgram() {
    pc::dos::setVector(0x1C, {0x0167, countTick});
    programTimer(1193182 / 1000);
    while (!pc::dos::inputStatus()) {
        ++passes;
    }
    return 7;
}

class CooperativeTicksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        waits = 0;
        keyAfterWaits = 0;
        waitedWithoutDeadline = false;
        ticks = 0;
        passes = 0;
        handlerOffTheHostThread = false;
        hostThread = pthread_self();
    }
    // A machine whose waits go to hostWait, as a page's would.
    platform::Machine& bootWithHostWait() {
        platform::Settings settings = cooperativeSettings();
        settings.hostWait = hostWait;
        machine_ = std::make_unique<platform::Machine>(settings);
        host = machine_.get();
        return *machine_;
    }
    std::unique_ptr<platform::Machine> machine_;
};

// Each "no key" answer comes after exactly one tick, whose handler ran on
// the host's thread before the service answered; the key ends the wait.
TEST_F(CooperativeTicksTest, RunsOnTheHostThreadWithOneTickPerStatusAnswer) {
    platform::Machine& machine = bootWithHostWait();
    keyAfterWaits = 20;
    EXPECT_EQ(machine.run(pollingProgram), 7);
    EXPECT_TRUE(machine.hasEnded());
    EXPECT_EQ(machine.exitStatus(), 7);
    EXPECT_GT(ticks, 0);
    // The last wait brought a tick and the key: that answer is the key.
    EXPECT_EQ(passes, ticks - 1);
    EXPECT_EQ(machine.ticksDelivered(), static_cast<uint64_t>(ticks));
    EXPECT_FALSE(handlerOffTheHostThread);
    EXPECT_FALSE(waitedWithoutDeadline) << "the real clock always has a next tick";
    EXPECT_GE(waits, keyAfterWaits);
    EXPECT_THROW(machine.run(pollingProgram), std::logic_error) << "one program only";
}

// Nothing interrupts a program that does not wait: ticks that come due
// meanwhile are one request, delivered at its next wait.
int busyProgram() {
    pc::dos::setVector(0x1C, {0x0167, countTick});
    programTimer(1193182 / 1000);
    const int64_t end = nowNs() + 50 * 1000000;
    while (nowNs() < end) {
    }
    passes = ticks;  // ticks seen while busy
    pc::dos::inputStatus();
    return ticks;
}

TEST_F(CooperativeTicksTest, BusyProgramSeesNoTickUntilItWaits) {
    platform::Machine& machine = bootWithHostWait();
    EXPECT_EQ(machine.run(busyProgram), 1);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(waits, 0) << "the tick was due: the status call answered at once";
}

// A retrace wait in the main flow delivers the ticks that come due while
// it waits.
int retraceProgram() {
    pc::dos::setVector(0x1C, {0x0167, countTick});
    programTimer(1193182 / 2000);
    for (int frame = 0; frame < 6; ++frame) {
        pc::inPort(0x3DA);
        const int64_t past = nowNs() + 2 * 1000000;  // out of this retrace
        while (nowNs() < past) {
        }
    }
    return 0;
}

TEST_F(CooperativeTicksTest, RetraceWaitDeliversTicksThatComeDue) {
    platform::Machine& machine = bootWithHostWait();
    EXPECT_EQ(machine.run(retraceProgram), 0);
    EXPECT_GE(ticks, 5) << "about 16 ms of waits at 2,000 ticks per second";
    EXPECT_GT(waits, 0);
    EXPECT_FALSE(handlerOffTheHostThread);
}

TEST_F(CooperativeTicksTest, SignalTicksDoNotRunOnTheHostThread) {
    platform::Settings settings = cooperativeSettings();
    settings.ticks = platform::Ticks::signal;
    platform::Machine machine(settings);
    EXPECT_THROW(machine.run(pollingProgram), std::logic_error);
    EXPECT_EQ(machine.exitStatus(), -1);
}

}  // namespace
