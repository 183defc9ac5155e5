// Deferred ticks on the real clock: a program that polls the mouse from its
// tick handler, as the viewer does, and rests in the keyboard-status wait
// costs no tick while nothing changes; when input comes, the ticks due are
// caught up first (the last 17 in full), so the input is taken on the tick
// that the grid gives, with a running hold-off counted out as before.
//
// Each test really defers for two seconds: they run in parallel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "machine_fixture.h"
#include "platform/pc.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t DIVISOR_32_PER_SECOND = 37273;
constexpr int HOLD_OFF_TICKS = 16;
constexpr int FULL_CATCH_UP_TICKS = HOLD_OFF_TICKS + 1;
constexpr auto TICK = 31241us;
constexpr auto DEFERRAL = 2s;

// The machine the program reads its counters from; the program's state,
// shared with the test.
platform::Machine* running = nullptr;
std::atomic<int> handlerRuns{0};
// The handler's runs up to the tick that saw the latest move or press.
std::atomic<int> runsWhenSeen{0};
std::atomic<int> x{0}, y{0}, prevX{0}, prevY{0};
std::atomic<bool> buttonDown{false};
std::atomic<int> holdOffTicks{0};
// The mouse status answer at which the handler saw the pointer move last,
// and at which the main loop took each press.
std::atomic<uint64_t> moveSeenAt{0};
std::vector<uint64_t> clicks;  // the program's; read after it has ended
std::atomic<int> clickCount{0};

// The viewer's handler in small: poll, move, hold-off, end of interrupt.
void pollingHandler() {
    pc::Registers regs{};
    regs.ax = 3;
    pc::interrupt(0x33, regs);
    x = regs.cx;
    y = regs.dx;
    buttonDown = (regs.bx & 1) != 0;
    const bool moved = x != prevX || y != prevY;
    if (moved) {
        moveSeenAt = running->mouseStatusAnswers();
    }
    if (holdOffTicks > 0) {
        --holdOffTicks;
        buttonDown = false;
    }
    prevX = x.load();
    prevY = y.load();
    pc::outPort(0x20, 0x20);
    ++handlerRuns;
    if (moved || buttonDown) {
        runsWhenSeen = handlerRuns.load();
    }
}

int viewerLikeProgram() {
    pc::dos::setVector(0x1C, {0x0167, pollingHandler});
    pc::outPort(0x43, 0x36);
    pc::outPort(0x40, DIVISOR_32_PER_SECOND & 0xFF);
    pc::outPort(0x40, DIVISOR_32_PER_SECOND >> 8);
    uint64_t lastClick = 0;
    while (!pc::dos::inputStatus()) {
        // A press is taken once per tick that reports it, and starts a hold-off.
        const uint64_t now = running->mouseStatusAnswers();
        if (buttonDown && now != lastClick) {
            lastClick = now;
            clicks.push_back(now);
            ++clickCount;
            holdOffTicks = HOLD_OFF_TICKS;
        }
    }
    return 0;
}

class TickDeferralTest : public platform_test::MachineTest {
  protected:
    void SetUp() override {
        platform::Settings settings = platform_test::testSettings();
        settings.clock = platform::Clock::real;
        boot(settings);
        running = &machine();
        handlerRuns = 0;
        runsWhenSeen = 0;
        x = y = prevX = prevY = 0;
        buttonDown = false;
        holdOffTicks = 0;
        moveSeenAt = 0;
        clicks.clear();
        clickCount = 0;
        machine().moveMouse(100, 100);
        machine().start(viewerLikeProgram);
        ASSERT_TRUE(machine().waitUntilIdle());
    }
    void TearDown() override {
        if (!machine().hasEnded()) {
            machine().enterKey(0x011B);
            machine().waitForExit();
        }
        running = nullptr;
    }

    // Two seconds at rest: no tick runs the handler meanwhile, while the
    // machine's counters go on with the grid.
    void restDeferred() {
        std::this_thread::sleep_for(4 * TICK);  // two still ticks, and the wait
        // A processor kept from its core by a busy machine gets there later.
        waitFor([&] { return machine().ticksDeferred(); }, "the ticks to be deferred");
        const int runs = handlerRuns;
        const uint64_t ticks = machine().ticksDelivered();
        std::this_thread::sleep_for(DEFERRAL);
        EXPECT_EQ(handlerRuns, runs) << "a tick ran while nothing changed";
        EXPECT_GE(machine().ticksDelivered(), ticks + 60) << "the grid's ticks are counted";
        runsBeforeInput_ = handlerRuns;
    }

    // The counters are looked at every millisecond; ten seconds without
    // the answer fails.
    template <typename Condition>
    static void waitFor(Condition condition, const char* what = "the mouse's answers") {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "waited ten seconds for " << what;
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    // Half a tick after a tick of the grid, the count of ticks passed: input
    // given now is seen by the next answer. A look that a busy machine made
    // late (more than three quarters of a tick after the old count was last
    // seen, so that the next tick may be near) is made again on a later tick.
    uint64_t midTick() {
        using Clock = std::chrono::steady_clock;
        for (int tries = 0; tries < 100; ++tries) {
            Clock::time_point oldSeen = Clock::now();
            const uint64_t answers = machine().mouseStatusAnswers();
            uint64_t changed = answers;
            waitFor([&] {
                const Clock::time_point lookedAt = Clock::now();
                changed = machine().mouseStatusAnswers();
                if (changed == answers) {
                    oldSeen = lookedAt;
                }
                return changed != answers;
            });
            std::this_thread::sleep_for(TICK / 2);
            const uint64_t now = machine().mouseStatusAnswers();
            if (now == changed && Clock::now() - oldSeen <= 3 * TICK / 4) {
                beforeLastTick_ = oldSeen;
                return now;
            }
        }
        ADD_FAILURE() << "no look at the answers came in the first half of a tick";
        return machine().mouseStatusAnswers();
    }

    // Waits until the mouse has given that many answers, and half a tick
    // more: the tick that gave the last has run, the next one is far.
    void waitForAnswer(uint64_t answers) {
        waitFor([&] { return machine().mouseStatusAnswers() >= answers; });
        std::this_thread::sleep_for(TICK / 2);
    }

    void tap() {
        machine().setMouseButtons(1);
        machine().setMouseButtons(0);
    }

    // A tap now; the mouse's answer that reports it, the next one. (Read
    // right before the tap, not reckoned from a sleep, which a busy machine
    // may stretch past a tick.)
    uint64_t tapSeenAt() {
        const uint64_t next = machine().mouseStatusAnswers() + 1;
        tap();
        return next;
    }

    // The program has taken that many presses: the tick that reported the
    // last one, and the pass of the main loop after it, have run.
    static void waitForClicks(int count) {
        waitFor([&] { return clickCount >= count; }, "the press to be taken");
    }

    // The ticks run in full for the input: the catch-up's last 17, and the
    // tick that took it (runs counted up to that tick).
    void expectCaughtUpInFull(int runs, int inputTicks) {
        EXPECT_EQ(runs - runsBeforeInput_, FULL_CATCH_UP_TICKS + inputTicks);
    }

    // The ticks of the grid after the one midTick last counted whose time
    // has come by now.
    uint64_t ticksSinceMidTick() const {
        return static_cast<uint64_t>((std::chrono::steady_clock::now() - beforeLastTick_) / TICK);
    }

    int runsBeforeInput_ = 0;
    // A moment before the grid's tick that midTick last counted.
    std::chrono::steady_clock::time_point beforeLastTick_;
};

TEST_F(TickDeferralTest, AMoveIsSeenOnTheNextTickOfTheGrid) {
    restDeferred();
    const uint64_t before = midTick();
    machine().moveMouse(300, 200);
    // The handler of the tick that saw the move has run to its end.
    waitFor([&] { return runsWhenSeen > runsBeforeInput_; }, "the move to be seen");
    EXPECT_EQ(moveSeenAt, before + 1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    expectCaughtUpInFull(runsWhenSeen, 1);
}

TEST_F(TickDeferralTest, ATapIsTakenOnTheNextTickOfTheGrid) {
    restDeferred();
    const uint64_t before = midTick();
    tap();
    waitForClicks(1);
    expectCaughtUpInFull(runsWhenSeen, 1);
    machine().enterKey(0x011B);
    machine().waitForExit();
    EXPECT_EQ(clicks, std::vector<uint64_t>{before + 1});
}

// The key ends the program after the ticks due and no other: the trace
// has every tick's lines and one keyboard-status answer per pass.
TEST_F(TickDeferralTest, AKeyEndsTheWaitAfterTheTicksDue) {
    restDeferred();
    const uint64_t before = midTick();
    machine().enterKey(0x011B);
    EXPECT_EQ(machine().waitForExit(), 0);
    // No tick after the ones due, unless a machine too busy to run the
    // program for the rest of the tick let the next tick's time come first.
    const uint64_t ticks = machine().ticksDelivered();
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, before + ticksSinceMidTick()) << "a tick whose time had not come";
    EXPECT_EQ(machine().mouseStatusAnswers(), ticks);
    EXPECT_EQ(machine().endOfInterrupts(), ticks);
    expectCaughtUpInFull(handlerRuns, static_cast<int>(ticks - before));
    int polls = 0, ends = 0, none = 0;
    for (const std::string& line : machine().traceLines()) {
        polls += line.rfind("INT 33 AX=0003 ->", 0) == 0;
        ends += line == "OUT 0020 20";
        none += line == "DOS 0B -> 00";
    }
    EXPECT_EQ(polls, static_cast<int>(ticks));
    EXPECT_EQ(ends, static_cast<int>(ticks));
    EXPECT_EQ(none, static_cast<int>(ticks)) << "a pass of the main loop per tick";
}

// A press 5 ticks after a taken one falls in the hold-off, one 20 ticks
// after is taken; and a hold-off running when the ticks are deferred is
// over once they have been caught up.
TEST_F(TickDeferralTest, TheHoldOffCountsTicksAcrossDeferrals) {
    restDeferred();
    const uint64_t first = midTick() + 1;
    tap();
    waitForAnswer(first + 4);
    // A machine that kept this thread from its core for the rest of the
    // hold-off leaves nothing to tap into: said, not failed.
    if (machine().mouseStatusAnswers() + 1 > first + HOLD_OFF_TICKS - 2) {
        GTEST_SKIP() << "a busy machine kept the test from tapping within the hold-off";
    }
    const uint64_t held = tapSeenAt();  // first + 5
    ASSERT_LE(held, first + HOLD_OFF_TICKS) << "the tap came after the hold-off";
    waitForAnswer(first + 19);
    const uint64_t second = tapSeenAt();  // first + 20
    waitForClicks(2);
    restDeferred();  // begins with the hold-off of the last press at 16
    const uint64_t last = midTick() + 1;
    tap();
    waitForClicks(3);
    expectCaughtUpInFull(runsWhenSeen, 1);
    machine().enterKey(0x011B);
    machine().waitForExit();
    EXPECT_EQ(clicks, (std::vector<uint64_t>{first, second, last}));
}

}  // namespace
