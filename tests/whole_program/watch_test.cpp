// folio --watch: a new "data" restarts the machine on it; a start-up failure
// waits for the next change instead of ending folio.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/layout.h"
#include "folio_process.h"
#include "support/adapter_trace.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "trace_order.h"

namespace {

using namespace trace_order;

// True once the trace shows the n-th start of the viewer waiting in its loop.
bool waitForNthRunIdle(const std::string& trace, int n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> lines = folio_process::readLines(trace);
        int start = nth(lines, "INT 10 AX=0013", n);
        if (start >= 0 && last(lines, "DOS 0B") > start) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Watch, RestartsOnEachNewData) {
    test_support::ScratchFolder workScratch("watch");
    std::string work = workScratch.string();
    std::string book = work + "/book";
    std::filesystem::create_directories(book);
    test_books::writeStampedStub(book, expectedDataTime + 60);
    std::string trace = work + "/trace";
    folio_process::Child child({"--headless", "--watch", "--trace", trace, book}, work);
    ASSERT_TRUE(folio_process::waitForLine(work + "/stderr", "folio: waiting for \"data\""));

    test_books::writeBook(book, test_books::twoPageBook());
    ASSERT_TRUE(waitForNthRunIdle(trace, 1)) << joined(folio_process::readLines(trace));

    book::Book changed = test_books::twoPageBook();
    const std::array<uint8_t, 3> newColour = {7, 60, 33};
    changed.pages[0].palette[3] = newColour[2];
    changed.pages[0].palette[4] = newColour[1];
    changed.pages[0].palette[5] = newColour[0];
    test_books::writeBook(book, changed);
    ASSERT_TRUE(waitForNthRunIdle(trace, 2)) << joined(folio_process::readLines(trace));

    child.signal(SIGTERM);
    folio_process::Result result = child.wait();
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_EQ(result.out, "\nProgram is corrupted. \n");
    EXPECT_NE(result.err.find("time stamp"), std::string::npos) << result.err;

    std::vector<std::string> lines = folio_process::readLines(trace);
    int secondStart = nth(lines, "INT 10 AX=0013", 2);
    // The first run shut down through its own path before the second began.
    int firstEnd = last(std::vector<std::string>(lines.begin(), lines.begin() + secondStart),
                        "INT 10 AX=0003");
    EXPECT_GT(firstEnd, nth(lines, "INT 10 AX=0013", 1));
    EXPECT_GT(
        last(std::vector<std::string>(lines.begin(), lines.begin() + secondStart), "DOS 25 1C"),
        nth(lines, "INT 10 AX=0013", 1));
    // Each run showed its own book's colour for index 1.
    auto shownColour = [&](int from, int to) {
        std::vector<adapter_trace::Event> events =
            adapter_trace::parse(std::vector<std::string>(lines.begin(), lines.begin() + to), from);
        std::optional<std::array<uint8_t, 3>> colour;
        for (const auto& e : events) {
            if (e.kind == adapter_trace::Event::DAC && e.value == 1 &&
                (e.rgb[0] | e.rgb[1] | e.rgb[2]) != 0) {
                colour = std::array<uint8_t, 3>{e.rgb[0], e.rgb[1], e.rgb[2]};
            }
        }
        return colour;
    };
    EXPECT_EQ(shownColour(0, secondStart), test_books::PAGE0_COLOUR);
    EXPECT_EQ(shownColour(secondStart, static_cast<int>(lines.size())), newColour);
}

// Every way an author changes "data" restarts the viewer: a new time stamp
// alone (what folio-pack stamp sets: the modification time only), bytes
// copied over it in place, and a file renamed over it.
TEST(Watch, RestartsOnEveryKindOfChange) {
    test_support::ScratchFolder workScratch("watch-changes");
    std::string work = workScratch.string();
    std::string book = work + "/book";
    std::filesystem::create_directories(book);
    const std::string data = book + "/data";
    test_books::writeBook(book, test_books::twoPageBook());
    const std::vector<uint8_t> bytes = book::serialize(test_books::twoPageBook());
    std::string trace = work + "/trace";
    folio_process::Child child({"--headless", "--watch", "--trace", trace, book}, work);
    ASSERT_TRUE(waitForNthRunIdle(trace, 1));

    auto modificationTimeOnly = [&](int64_t seconds) {
        timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, data.c_str(), times, 0), 0);
    };
    // Each change, and the number of runs that have read the time stamp after it.
    modificationTimeOnly(expectedDataTime + 10);
    ASSERT_TRUE(folio_process::waitForLine(work + "/stderr", "folio: waiting for \"data\""));
    book::stamp(data);
    ASSERT_TRUE(waitForNthRunIdle(trace, 2)) << "after the stamp";

    std::ofstream(data, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    book::stamp(data);
    ASSERT_TRUE(waitForNthRunIdle(trace, 3)) << "after a copy in place";

    std::ofstream(book + "/data.new", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    book::stamp(book + "/data.new");
    std::filesystem::rename(book + "/data.new", data);
    ASSERT_TRUE(waitForNthRunIdle(trace, 4)) << "after a rename over it";

    child.signal(SIGTERM);
    folio_process::Result result = child.wait();
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
}

}  // namespace
