// An idle viewer wakes no thread at all: once the pointer rests, the
// machine defers its ticks until input comes, and the host's own threads
// sleep until they have work (a key, a signal, the end).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "trace_order.h"

namespace {

TEST(IdleWakeups, AnIdleViewerWakesNoThread) {
    constexpr int TICKS = 64;
    constexpr auto TICK = std::chrono::microseconds(31241);
    test_support::ScratchFolder workScratch("idle-wakeups");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::string trace = work + "/trace";
    folio_process::Child child({"--headless", "--trace", trace, work}, work);
    ASSERT_TRUE(folio_process::waitForLine(trace, "DOS 0B"));
    std::this_thread::sleep_for(4 * TICK);  // two ticks at rest, and the wait
    std::map<std::string, long> before = folio_process::sleepsPerThread(child.pid());
    std::this_thread::sleep_for(TICKS * TICK);
    std::map<std::string, long> after = folio_process::sleepsPerThread(child.pid());
    child.signal(SIGTERM);
    EXPECT_EQ(child.wait().status, 128 + SIGTERM);

    ASSERT_TRUE(after.count("processor") && after.count("end-supervisor") && after.count("main"));
    // The trace's writer is left out: it looks for lines now and then.
    for (const char* idle : {"processor", "main", "end-supervisor"}) {
        EXPECT_LE(after[idle] - before[idle], 1) << idle << " woke during " << TICKS << " ticks";
    }
    // The ticks deferred are in the trace all the same, written at the end.
    EXPECT_GE(trace_order::count(folio_process::readLines(trace), "INT 33 AX=0003"), TICKS);
}

}  // namespace
