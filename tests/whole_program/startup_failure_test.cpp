// Every start-up failure of the viewer, run for real through folio: the
// viewer's exact words on standard output, status 255, exactly its undoing on
// the trace, and the host's cause on standard error where it can see one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "content/layout.h"
#include "folio_process.h"
#include "test_books.h"
#include "tests/support/sanitizers.h"
#include "tests/support/scratch_folder.h"
#include "trace_order.h"

namespace {

using namespace trace_order;

// A FIFO is never waited on: no writer ever comes.
enum class Data { missing, restamped, folder, fifo, stamped };

struct FailurePath {
    const char* name;
    Data data;
    std::vector<std::string> options;
    std::string out;
    // The point where the viewer finds the failure: the n-th line with prefix.
    std::string failurePoint;
    int occurrence;  // 0: the last such line
    // Every line after that point (text output aside), by prefix.
    std::vector<std::string> undoing;
    std::string cause;  // on standard error; empty: nothing there
};

void PrintTo(const FailurePath& path, std::ostream* os) {
    *os << path.name;
}

const char CORRUPTED[] = "\nProgram is corrupted. \n";
const char NO_SVGA[] =
    "\nSvga initalization failed. \nProgram uses vesa mode $101. (640x480x8b) \n";
const char NO_MOUSE[] = "\nMouse initalization failed. \n";

// After initPointer: the tick rate back, then text mode.
const std::vector<std::string> TIMER_AND_MODE_UNDONE = {"OUT 0043 36", "OUT 0040 FF", "OUT 0040 FF",
                                                        "INT 10 AX=0003", "DOS 4C FF"};

const FailurePath PATHS[] = {
    {"missing_data", Data::missing, {}, CORRUPTED, "DOS 3D data", 1, {"DOS 4C FF"}, "no file"},
    {"restamped_data", Data::restamped, {}, CORRUPTED, "DOS 3E", 1, {"DOS 4C FF"}, "time stamp"},
    {"folder_named_data",
     Data::folder,
     {},
     CORRUPTED,
     "DOS 3D data",
     1,
     {"DOS 4C FF"},
     "is not a file"},
    {"fifo_named_data",
     Data::fifo,
     {},
     CORRUPTED,
     "DOS 3D data",
     1,
     {"DOS 4C FF"},
     "is not a file"},
    {"no_vesa",
     Data::stamped,
     {"--no-vesa"},
     NO_SVGA,
     "INT 10 AX=4F02",
     1,
     {"INT 10 AX=0003", "DOS 4C FF"},
     "the adapter has no VESA extension (--no-vesa)"},
    {"no_mouse",
     Data::stamped,
     {"--no-mouse"},
     NO_MOUSE,
     "OUT 0040",
     2,
     TIMER_AND_MODE_UNDONE,
     "no mouse driver answers (--no-mouse)"},
    {"no_memory_for_the_pointer",
     Data::stamped,
     {"--memory", "0"},
     "",
     "OUT 0040",
     2,
     TIMER_AND_MODE_UNDONE,
     "out of memory: the viewer asked for 1024 bytes with 0 of the 0 of --memory 0 in use"},
    {"no_memory_for_the_frames",
     Data::stamped,
     {"--memory", "600K"},
     "",
     "DOS 48",
     0,
     TIMER_AND_MODE_UNDONE,
     "the viewer asked for 308000 bytes with 309024 of the 614400 of --memory 600K in use"},
};

class StartupFailure : public ::testing::TestWithParam<FailurePath> {};

TEST_P(StartupFailure, ViewerWordsStatusAndUndoing) {
    const FailurePath& path = GetParam();
    test_support::ScratchFolder workScratch(std::string("failure-") + path.name);
    std::string work = workScratch.string();
    std::string book = work + "/book";
    std::filesystem::create_directory(book);
    switch (path.data) {
        case Data::missing:
            break;
        case Data::restamped:
            test_books::writeStampedStub(book, expectedDataTime + 2);
            break;
        case Data::folder:
            std::filesystem::create_directory(book + "/data");
            break;
        case Data::fifo:
            ASSERT_EQ(mkfifo((book + "/data").c_str(), 0644), 0);
            break;
        case Data::stamped:
            test_books::writeStampedStub(book, expectedDataTime);
            break;
    }
    struct stat before {};
    stat((book + "/data").c_str(), &before);

    std::vector<std::string> args = {"--headless", "--clock", "virtual", "--trace",
                                     work + "/trace"};
    args.insert(args.end(), path.options.begin(), path.options.end());
    args.push_back(book);
    folio_process::Result result = folio_process::run(args, work);

    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, path.out);
    std::vector<std::string> trace = folio_process::readLines(work + "/trace");
    int point = path.occurrence == 0 ? last(trace, path.failurePoint)
                                     : nth(trace, path.failurePoint, path.occurrence);
    ASSERT_GE(point, 0) << "no " << path.failurePoint << " in\n" << joined(trace);
    std::vector<std::string> rest = after(trace, point, "DOS 40");
    EXPECT_TRUE(matchPrefixes(rest, path.undoing)) << "after line " << point << ":\n"
                                                   << joined(rest);
    // Nothing of the main loop or its shutdown ever ran.
    EXPECT_EQ(count(trace, "DOS 25 1C"), 0);
    if (path.data != Data::stamped) {
        EXPECT_EQ(count(trace, "INT "), 0) << joined(trace);
    }
    if (path.cause.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(path.cause), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // "data" is read, never changed.
    struct stat afterRun {};
    stat((book + "/data").c_str(), &afterRun);
    EXPECT_EQ(afterRun.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(afterRun.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(Paths, StartupFailure, ::testing::ValuesIn(PATHS),
                         [](const auto& pathInfo) { return std::string(pathInfo.param.name); });

// Too little address space for the machine's threads or the viewer's memory,
// no timer for the tick: a start-up failure with the reason, never a crash
// or a run that hangs. (The sanitizers need more address space than any of
// these limits allow.)
#if !defined(FOLIO_TEST_ASAN) && !defined(FOLIO_TEST_TSAN)
TEST(StartupFailureOfResources, TooLittleOfTheSystemIsAStartUpFailureWithItsReason) {
    test_support::ScratchFolder workScratch("failure-resources");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    const std::string script = work + "/empty.script";
    std::ofstream{script};
    const std::vector<std::string> virtualRun = {"--headless", "--clock", "virtual",
                                                 "--script",   script,    work};
    const std::vector<std::string> realRun = {"--headless", work};
    const struct {
        const char* limit;
        const std::vector<std::string>& args;
        const char* cause;
    } cases[] = {
        {"ulimit -v 10000", virtualRun, ""},
        {"ulimit -v 16000", virtualRun, ""},
        {"ulimit -v 20000", virtualRun, ""},
        {"ulimit -i 0", realRun, "no timer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::vector<std::string> args = {"-c", std::string(c.limit) + " && exec \"$0\" \"$@\"",
                                         FOLIO_EXECUTABLE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // bash's ulimit, which sets the limit on pending signals too.
        folio_process::Result result = folio_process::run(args, work, "/bin/bash");
        EXPECT_EQ(result.signal, 0) << sigabbrev_np(result.signal);
        EXPECT_EQ(result.status, 255) << result.err;
        EXPECT_TRUE(result.err.starts_with("folio: ")) << result.err;
        EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}
#endif

}  // namespace
