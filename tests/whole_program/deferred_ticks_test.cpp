// A real-clock run with idle stretches, in which the viewer defers its
// ticks, is recorded with --record and replayed on the virtual clock, which
// never defers: the replay shows the same screens, follows the same links
// and polls the mouse with the same answers in the same order, and the
// recording's waits add up to the ticks of the grid that passed.
//
// Each run rests for over two seconds at a time, for real: the deferral
// is what is tested. The tests run in parallel.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/navigation.h"
#include "folio_process.h"
#include "platform/tick_deferral.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "trace_order.h"

namespace {

using namespace trace_order;

// The machine runs in full as many ticks as the viewer's hold-off needs to
// run out, and one more: the ticks before them change nothing.
static_assert(platform::FULL_CATCH_UP_TICKS == HOLD_OFF_TICKS + 1);

// The tick's lines: the handler's poll and its end of interrupt.
bool isTickLine(const std::string& line) {
    return startsWith(line, "INT 33 AX=0003") || line == "OUT 0020 20";
}

// The mouse's answers, one per tick, in order.
std::vector<std::string> polls(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines) {
        if (startsWith(line, "INT 33 AX=0003")) {
            answers.push_back(line);
        }
    }
    return answers;
}

// Everything the main flow did but ask for the keyboard status and find no
// key: on the real clock a tick may also land while a page loads, where no
// pass of the main loop follows it, so only those answers may differ.
std::vector<std::string> mainFlow(const std::vector<std::string>& lines) {
    std::vector<std::string> rest;
    for (const std::string& line : lines) {
        if (!isTickLine(line) && line != "DOS 0B -> 00") {
            rest.push_back(line);
        }
    }
    return rest;
}

long recordedTicks(const std::string& recording) {
    long ticks = 0;
    for (const std::string& line : folio_process::readLines(recording)) {
        if (startsWith(line, "wait ")) {
            ticks += std::stol(line.substr(5));
        }
    }
    return ticks;
}

class DeferredTicks : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = scratch_.string();
        test_books::writeBook(work_, test_books::twoPageBook());
    }
    void TearDown() override {
        if (HasFailure()) {
            scratch_.keep();
        }
    }

    // Replays the real run's recording on the virtual clock, its snapshots
    // renamed, and compares the two runs.
    void expectTheReplayToMatch() {
        std::string replay = folio_process::readFile(recording());
        for (size_t at = 0; (at = replay.find("/real-", at)) != std::string::npos;) {
            replay.replace(at, 6, "/replay-");
        }
        std::ofstream(work_ + "/replay.script") << replay;
        folio_process::Result result = folio_process::run(
            {"--headless", "--clock", "virtual", "--script", work_ + "/replay.script", "--trace",
             work_ + "/replay.trace", work_},
            work_);
        EXPECT_EQ(result.status, 0) << result.err;

        std::vector<std::string> real = folio_process::readLines(work_ + "/real.trace");
        std::vector<std::string> replayed = folio_process::readLines(work_ + "/replay.trace");
        EXPECT_EQ(polls(real).size(), static_cast<size_t>(recordedTicks(recording())))
            << "the recording's waits are the grid's ticks";
        EXPECT_EQ(polls(real), polls(replayed));
        EXPECT_EQ(mainFlow(real), mainFlow(replayed));
        for (const auto& shot : std::filesystem::directory_iterator(work_)) {
            std::string name = shot.path().filename().string();
            if (startsWith(name, "real-")) {
                EXPECT_EQ(folio_process::readFile(shot.path().string()),
                          folio_process::readFile(work_ + "/replay-" + name.substr(5)))
                    << name;
            }
        }
    }

    std::string recording() const { return work_ + "/recording.script"; }
    test_support::ScratchFolder scratch_{"deferred-ticks"};
    std::string work_;
};

// Two links followed after idle stretches, a press in the hold-off of the
// first, a snapshot after each.
TEST_F(DeferredTicks, AScriptedRunWithIdleStretchesReplaysTheSame) {
    const test_books::Rect there = test_books::PAGE0_LINK;
    const test_books::Rect back = test_books::PAGE1_LINK;
    std::ofstream(work_ + "/real.script")
        << "wait 4\nmove " << (there.x1 + there.x2) / 2 << " " << (there.y1 + there.y2) / 2
        << "\nwait 70\npress\nrelease\nwait 10\nsnapshot " << work_ << "/real-1.png\n"
        << "move " << (back.x1 + back.x2) / 2 << " " << (back.y1 + back.y2) / 2
        << "\npress\nrelease\nwait 70\nsnapshot " << work_ << "/real-2.png\npress\nrelease\n"
        << "wait 10\nsnapshot " << work_ << "/real-3.png\n";
    folio_process::Result result =
        folio_process::run({"--headless", "--script", work_ + "/real.script", "--record",
                            recording(), "--trace", work_ + "/real.trace", work_},
                           work_);
    ASSERT_EQ(result.status, 0) << result.err;
    expectTheReplayToMatch();
    std::vector<std::string> seeks;
    for (const std::string& line : folio_process::readLines(work_ + "/real.trace")) {
        if (startsWith(line, "DOS 42")) {
            seeks.push_back(line);
        }
    }
    // The last three are the pages': page 0, page 1 and page 0 again.
    ASSERT_GE(seeks.size(), 3u);
    const size_t n = seeks.size();
    EXPECT_EQ(seeks[n - 3], seeks[n - 1]);
    EXPECT_NE(seeks[n - 2], seeks[n - 1]);
}

// A signal after an idle stretch ends the viewer on the tick the grid
// says, with the deferred ticks in the recording and the trace.
TEST_F(DeferredTicks, ASignalAfterAnIdleStretchEndsOnTheGridsTick) {
    std::string trace = work_ + "/real.trace";
    folio_process::Child child({"--headless", "--record", recording(), "--trace", trace, work_},
                               work_);
    ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait().status, 128 + SIGTERM);
    EXPECT_GE(recordedTicks(recording()), 2 * 32) << "the ticks of the idle stretch";
    expectTheReplayToMatch();
}

}  // namespace
