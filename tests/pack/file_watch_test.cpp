// build --watch's waiting: a change to a file the last build read makes one
// more build, whether written in place or replaced by rename; files the
// build names anew are followed from then on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/file_watch.h"

namespace pack {
namespace {

class FileWatch : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(stop_), 0);
        dir_.write("book.toml", "one");
        // Long before the first build, so that it is not taken for a change
        // made during it.
        std::filesystem::last_write_time(
            dir_.file("book.toml"),
            std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    void TearDown() override {
        if (watcher_.joinable()) {
            ASSERT_EQ(write(stop_[1], "x", 1), 1);
            watcher_.join();
        }
        close(stop_[0]);
        close(stop_[1]);
    }

    // Starts watching; each build returns the files in files_.
    void start() {
        watcher_ = std::thread([this] {
            watchFiles(
                [this] {
                    std::lock_guard lock(mutex_);
                    ++builds_;
                    changed_.notify_all();
                    return files_;
                },
                stop_[0]);
        });
    }

    // Waits for the count of builds to reach n; false if it does not come
    // (a generous bound, so that a lost change fails rather than hangs).
    bool waitForBuilds(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return builds_ >= n; });
    }

    test::ScratchFolder dir_;
    std::vector<std::string> files_{dir_.file("book.toml")};
    std::mutex mutex_;
    std::condition_variable changed_;
    int builds_ = 0;
    int stop_[2];
    std::thread watcher_;
};

TEST_F(FileWatch, EachChangeToAWatchedFileBuildsOnceMore) {
    {
        std::lock_guard lock(mutex_);
        files_.push_back(dir_.file("pictures/later.png"));  // a folder not made yet
    }
    start();
    ASSERT_TRUE(waitForBuilds(1));

    dir_.write("book.toml", "two");  // written in place
    ASSERT_TRUE(waitForBuilds(2));

    // An editor's save: a new file renamed over the old one.
    dir_.write("book.toml.swp", "three");
    std::filesystem::rename(dir_.file("book.toml.swp"), dir_.file("book.toml"));
    ASSERT_TRUE(waitForBuilds(3));

    // A file the build names from now on, in a new folder.
    std::filesystem::create_directories(dir_.file("pictures"));
    {
        std::lock_guard lock(mutex_);
        files_.push_back(dir_.file("pictures/page.png"));
    }
    dir_.write("book.toml", "four");
    ASSERT_TRUE(waitForBuilds(4));
    dir_.write("pictures/page.png", "picture");
    ASSERT_TRUE(waitForBuilds(5));

    // Removing a watched file is a change too: the build then says it is gone.
    std::filesystem::remove(dir_.file("pictures/page.png"));
    ASSERT_TRUE(waitForBuilds(6));
}

}  // namespace
}  // namespace pack
