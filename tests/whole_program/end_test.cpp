// SIGINT, SIGTERM, SIGHUP and SIGQUIT end a running viewer through its own
// shutdown, and the status says which signal it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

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

INSTANTIATE_TEST_SUITE_P(Signals, EndBySignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& signalInfo) {
                             return std::string(sigabbrev_np(signalInfo.param));
                         });

}  // namespace
