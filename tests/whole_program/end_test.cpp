// Every signal that would end the process from outside ends a running viewer
// through its own shutdown, and the status says which signal it was; so does
// one at any moment of start-up.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "trace_order.h"

namespace {

using namespace trace_order;

class EndBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndBySignal, KeyIntoTheBufferAndTheViewersShutdown) {
    test_support::ScratchFolder workScratch("signal-" + std::to_string(GetParam()));
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::string trace = work + "/trace";
    folio_process::Child child({"--headless", "--trace", trace, work}, work);
    // On the real clock the main loop asks for the keyboard status every tick.
    ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B"));
    child.signal(GetParam());
    folio_process::Result result = child.wait();

    EXPECT_EQ(result.status, 128 + GetParam()) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = folio_process::readLines(trace);
    std::vector<std::string> rest = after(lines, last(lines, "DOS 0B"));
    EXPECT_TRUE(matchPrefixes(rest, {"DOS 25 1C", "OUT 0043 36", "OUT 0040 FF", "OUT 0040 FF",
                                     "DOS 49", "DOS 49", "INT 10 AX=0003", "DOS 4C 00"}))
        << joined(rest);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
                                           SIGRTMIN, SIGRTMIN + 5, SIGRTMAX),
                         [](const auto& signalInfo) {
                             const char* name = sigabbrev_np(signalInfo.param);
                             return name != nullptr
                                        ? std::string(name)
                                        : "RTMIN_" + std::to_string(signalInfo.param - SIGRTMIN);
                         });

// A thousand runs, each sent SIGTERM at a random moment of its first
// milliseconds, a few at a time (the next one starting as soon as one has
// ended): each ends with 143, however early. (Before folio's own code runs,
// the default action ends it by the signal, which a shell shows as the same
// 143.)
TEST(EndBySignalAtStartUp, EveryRunEndsWithTheSignalsStatus) {
    using Clock = std::chrono::steady_clock;
    constexpr int RUNS = 1000;
    constexpr int AT_ONCE = 8;
    test_support::ScratchFolder workScratch("signal-at-start-up");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    auto folder = [&](size_t slot) { return work + "/" + std::to_string(slot); };
    for (size_t i = 0; i < AT_ONCE; ++i) {
        std::filesystem::create_directory(folder(i));
    }
    // The moments span start-up as this build and machine take it with
    // AT_ONCE runs starting together (a sanitizer build, or a crowded
    // machine, starts many times slower): up to the main loop's first
    // keyboard-status call in the slowest of them, as the runs here show it
    // (somewhat later: the trace is looked at every few milliseconds).
    const auto before = Clock::now();
    {
        std::vector<std::unique_ptr<folio_process::Child>> children;
        for (size_t i = 0; i < AT_ONCE; ++i) {
            children.push_back(std::make_unique<folio_process::Child>(
                std::vector<std::string>{"--headless", "--trace", folder(i) + "/trace", work},
                folder(i)));
        }
        for (size_t i = 0; i < AT_ONCE; ++i) {
            ASSERT_TRUE(folio_process::waitForLine(folder(i) + "/trace", "DOS 0B"));
        }
    }
    const auto startUp =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(0, static_cast<int>(startUp.count()));

    // Each run signalled at its own moment after its own start.
    struct Run {
        std::unique_ptr<folio_process::Child> child;
        int number = 0;
        int delay = 0;  // microseconds
        Clock::time_point signalAt;
        bool signalled = false;
    };
    std::vector<Run> slots(AT_ONCE);
    int started = 0;
    auto start = [&](size_t slot) {
        Run& run = slots[slot];
        run.child = std::make_unique<folio_process::Child>(
            std::vector<std::string>{"--headless", work}, folder(slot));
        run.number = started++;
        run.delay = moment(random);
        run.signalAt = Clock::now() + std::chrono::microseconds(run.delay);
        run.signalled = false;
    };
    for (size_t i = 0; i < AT_ONCE; ++i) {
        start(i);
    }
    int byDefaultAction = 0;
    for (int ended = 0; ended < RUNS;) {
        Run* next = nullptr;
        for (Run& run : slots) {
            if (run.child && !run.signalled && (next == nullptr || run.signalAt < next->signalAt)) {
                next = &run;
            }
        }
        if (next != nullptr && Clock::now() >= next->signalAt) {
            next->child->signal(SIGTERM);
            next->signalled = true;
            continue;
        }
        bool waiting = false;
        for (size_t i = 0; i < AT_ONCE; ++i) {
            Run& run = slots[i];
            if (!run.child || !run.signalled) {
                continue;
            }
            std::optional<folio_process::Result> result = run.child->ended();
            if (!result && Clock::now() - run.signalAt > std::chrono::seconds(10)) {
                result = run.child->wait(0);  // killed: the status says it did not end
            }
            if (!result) {
                waiting = true;
                continue;
            }
            ++ended;
            const int number = run.number;
            const int delay = run.delay;
            run.child.reset();
            if (started < RUNS) {
                start(i);  // the slot's next run
            }
            if (result->signal == SIGTERM) {
                ++byDefaultAction;
                continue;
            }
            ASSERT_EQ(result->status, 128 + SIGTERM)
                << "run " << number << ", signalled after " << delay << " us: " << result->err
                << (result->signal != 0 ? sigabbrev_np(result->signal) : "");
            EXPECT_EQ(result->err, "");
        }
        // Until the next moment to signal, looking at the runs that have been
        // signalled every half millisecond.
        const auto until =
            waiting ? Clock::now() + std::chrono::microseconds(500) : Clock::time_point::max();
        if (next != nullptr || waiting) {
            std::this_thread::sleep_until(next != nullptr ? std::min(until, next->signalAt)
                                                          : until);
        }
    }
    EXPECT_LT(byDefaultAction, RUNS / 2) << "the signals came too early to test folio";
}

}  // namespace
