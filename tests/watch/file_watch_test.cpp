// The one watcher of folio --watch and build --watch: every kind of change to
// a followed file ends a wait once the burst is over, a file of the same
// folder that is not followed does not, and the stop descriptor ends a wait
// at once.
#include "tools/watch/file_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "tests/support/scratch_folder.h"

namespace watch {
namespace {

namespace fs = std::filesystem;

TEST(FileWatch, EveryKindOfChangeToAFollowedFileEndsAWait) {
    test_support::ScratchFolder dir("watch");
    dir.write("data", "one");
    const std::string data = dir.file("data");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"written in place", [&] { dir.write("data", "two"); }},
        {"replaced by a rename",
         [&] {
             dir.write("data.new", "three");
             fs::rename(dir.file("data.new"), data);
         }},
        {"given a new time",
         [&] { fs::last_write_time(data, fs::last_write_time(data) - std::chrono::hours(1)); }},
        {"removed", [&] { fs::remove(data); }},
        {"created", [&] { dir.write("data", "four"); }},
    };
    FileWatch watch;
    EXPECT_TRUE(watch.follow({data}).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::future<bool> waited =
            std::async(std::launch::async, [&] { return watch.waitForChange(); });
        c.change();
        EXPECT_TRUE(waited.get());
    }
}

TEST(FileWatch, OtherFilesPassAndTheStopDescriptorEndsTheWait) {
    test_support::ScratchFolder dir("watch");
    FileWatch watch;
    EXPECT_EQ(
        watch.follow({dir.file("data"), dir.file("missing/data")}),
        std::vector<std::string>{fs::absolute(dir.file("missing")).lexically_normal().string()});
    int stop[2];
    ASSERT_EQ(pipe(stop), 0);
    std::future<bool> waited =
        std::async(std::launch::async, [&] { return watch.waitForChange(stop[0]); });
    dir.write("book.toml", "not followed");
    dir.write("data.tmp", "not followed either");
    ASSERT_EQ(write(stop[1], "x", 1), 1);
    EXPECT_FALSE(waited.get());
    close(stop[0]);
    close(stop[1]);
}

}  // namespace
}  // namespace watch
