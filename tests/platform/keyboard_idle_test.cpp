#include <algorithm>
#include <atomic>
#include <barrier>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using platform_test::MachineTest;
using platform_test::testSettings;
using KeyboardIdleTest = MachineTest;

// Passes of a main loop that polls the keyboard status: written by the
// program, read by the test.
std::atomic<int> passes{0};
std::atomic<int> ticks{0};

void tickCounter() {
    ticks.fetch_add(1);
}

int pollingProgram() {
    passes = 0;
    ticks = 0;
    pc::dos::setVector(0x1C, {0x0167, tickCounter});
    while (!pc::dos::inputStatus()) {
        passes.fetch_add(1);
    }
    return 0x2A;
}

// Virtual clock: with no key waiting, the status call answers only when a
// tick or a key comes, so a polling loop makes one pass per tick.
TEST_F(KeyboardIdleTest, StatusAnswersOnlyAfterATickOrAKey) {
    machine().start(pollingProgram);
    ASSERT_TRUE(machine().waitUntilIdle());
    EXPECT_EQ(passes.load(), 0);
    machine().runTicks(1);
    EXPECT_EQ(passes.load(), 1);
    EXPECT_EQ(ticks.load(), 1);
    machine().runTicks(5);
    EXPECT_EQ(passes.load(), 6);
    EXPECT_EQ(ticks.load(), 6);
    EXPECT_EQ(machine().ticksDelivered(), 6u);

    EXPECT_TRUE(machine().enterKey(0x011B));
    EXPECT_EQ(machine().waitForExit(), 0x2A);
    EXPECT_EQ(passes.load(), 6) << "the key ends the loop without another pass";
    EXPECT_EQ(ticks.load(), 6);
    // The key was only tested: it is still in the buffer.
    EXPECT_EQ(machine().keysInBuffer(), std::vector<uint16_t>{0x011B});
    machine().runTicks(3);  // after the end: returns at once, delivers nothing
    EXPECT_EQ(machine().ticksDelivered(), 6u);
}

// The most ticks that ran during one status call of the loop below.
std::atomic<int> mostTicksInOneAnswer{0};

int loopCountingTicksPerAnswer() {
    passes = 0;
    ticks = 0;
    mostTicksInOneAnswer = 0;
    pc::dos::setVector(0x1C, {0x0167, tickCounter});
    int before = 0;
    while (!pc::dos::inputStatus()) {
        const int now = ticks.load();
        mostTicksInOneAnswer = std::max(mostTicksInOneAnswer.load(), now - before);
        before = now;
        passes.fetch_add(1);
    }
    return 0;
}

// Two host threads asking an idle processor for ticks at the same moment:
// each status call still answers after exactly one tick, and every tick
// asked for runs.
TEST_F(KeyboardIdleTest, TicksAskedFromTwoThreadsAtOnceComeOneAnAnswer) {
    constexpr int ROUNDS = 300;
    machine().start(loopCountingTicksPerAnswer);
    ASSERT_TRUE(machine().waitUntilIdle());
    std::barrier together(2);
    auto asker = [&] {
        for (int round = 0; round < ROUNDS; ++round) {
            together.arrive_and_wait();
            machine().runTicks(1);
        }
    };
    std::thread other(asker);
    asker();
    other.join();
    ASSERT_TRUE(machine().waitUntilIdle());
    EXPECT_EQ(ticks.load(), 2 * ROUNDS);
    EXPECT_EQ(passes.load(), 2 * ROUNDS);
    EXPECT_EQ(mostTicksInOneAnswer.load(), 1);
    EXPECT_TRUE(machine().enterKey(0x011B));
    EXPECT_EQ(machine().waitForExit(), 0);
}

// Work at the idle points: each call asks for the next of these ticks (0 at
// the end) and notes what the program had done by then, and where it ran.
struct IdlePointLog {
    std::vector<int> ticksToAsk;
    size_t calls = 0;
    std::vector<std::pair<int, int>> passesAndTicksSeen;
    int callsOffTheHostThread = 0;
    std::thread::id host = std::this_thread::get_id();

    int operator()() {
        passesAndTicksSeen.emplace_back(passes.load(), ticks.load());
        callsOffTheHostThread += std::this_thread::get_id() != host ? 1 : 0;
        return calls < ticksToAsk.size() ? ticksToAsk[calls++] : 0;
    }
};

// Each call comes once the ticks the one before asked for have run, every
// status answer after exactly one tick; all but the first on the processor.
TEST_F(KeyboardIdleTest, WorkAtIdlePointsFollowsItsTicksOneAnAnswer) {
    machine().start(loopCountingTicksPerAnswer);
    IdlePointLog log;
    log.ticksToAsk = {1, 3, 2};
    machine().runAtIdlePoints([&log] { return log(); });
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 1}, {4, 4}, {6, 6}};
    EXPECT_EQ(log.passesAndTicksSeen, expected);
    EXPECT_EQ(log.callsOffTheHostThread, 3);
    EXPECT_EQ(mostTicksInOneAnswer.load(), 1);
    EXPECT_EQ(machine().ticksDelivered(), 6u);
    machine().runTicks(2);  // the host's ticks after it, as before
    EXPECT_EQ(passes.load(), 8);
    EXPECT_TRUE(machine().enterKey(0x011B));
    EXPECT_EQ(machine().waitForExit(), 0);
}

// A key entered at an idle point answers there, before the ticks asked for
// with it; the program's end ends the work.
TEST_F(KeyboardIdleTest, KeyEnteredAtAnIdlePointAnswersBeforeItsTicks) {
    machine().start(pollingProgram);
    int calls = 0;
    machine().runAtIdlePoints([&] {
        if (++calls == 2) {
            machine().enterKey(0x011B);
            return 5;
        }
        return calls == 1 ? 2 : 1;
    });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(machine().waitForExit(), 0x2A);
    EXPECT_EQ(passes.load(), 2);
    EXPECT_EQ(machine().ticksDelivered(), 2u);
}

TEST_F(KeyboardIdleTest, WhatWorkAtAnIdlePointThrowsReachesTheHost) {
    machine().start(pollingProgram);
    int calls = 0;
    EXPECT_THROW(machine().runAtIdlePoints([&]() -> int {
        if (++calls == 2) {
            throw std::runtime_error("the host's");
        }
        return 1;
    }),
                 std::runtime_error);
    EXPECT_FALSE(machine().hasEnded()) << "the program never sees it";
    machine().runTicks(1);
    EXPECT_EQ(passes.load(), 2);
    EXPECT_TRUE(machine().enterKey(0x011B));
    EXPECT_EQ(machine().waitForExit(), 0x2A);
}

TEST_F(KeyboardIdleTest, KeyEnteredBeforeTheStartAnswersAtOnce) {
    ASSERT_TRUE(machine().enterKey(0x1C0D));
    machine().start(pollingProgram);
    EXPECT_EQ(machine().waitForExit(), 0x2A);
    EXPECT_FALSE(machine().waitUntilIdle());
    EXPECT_EQ(passes.load(), 0);
    EXPECT_EQ(machine().ticksDelivered(), 0u);
}

TEST_F(KeyboardIdleTest, BufferHoldsSixteenKeysInOrder) {
    std::vector<uint16_t> entered;
    for (uint16_t i = 0; i < 16; ++i) {
        const uint16_t key = static_cast<uint16_t>(0x1E61 + i);
        ASSERT_TRUE(machine().enterKey(key)) << i;
        entered.push_back(key);
        EXPECT_EQ(machine().keysWaiting(), i + 1);
    }
    EXPECT_FALSE(machine().enterKey(0x011B)) << "full";
    EXPECT_EQ(machine().keysWaiting(), 16);
    EXPECT_EQ(machine().keysInBuffer(), entered);
    EXPECT_TRUE(pc::dos::inputStatus());
    EXPECT_EQ(machine().keysWaiting(), 16) << "the status call takes nothing out";
}

// Off the processor thread nothing can tick, so the answer comes at once.
TEST_F(KeyboardIdleTest, StatusOffTheProcessorAnswersAtOnce) {
    EXPECT_FALSE(pc::dos::inputStatus());
    machine().enterKey(0x3920);
    EXPECT_TRUE(pc::dos::inputStatus());
}

}  // namespace
