/*
 * Follows one scratch folder's "data" entry through four states, absent, a folder, a file with a
 * wrong time and a file with the right one, and compares the sentence dataFileCause gives for
 * each. Only the last gives no cause, and the steps must keep their order, since each starts from
 * what the one before left.
 */
#include "host/startup_cause.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/layout.h"
#include "tests/support/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Access and modification time get the same whole second. A failed ASSERT here leaves only this
// helper, and the test goes on.
void setTime(const fs::path& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(StartupCause, WhatTheHostSeesOfData) {
    test_support::ScratchFolder scratch("cause");
    const fs::path book = scratch.path();
    const std::string data = (book / "data").string();

    std::optional<std::string> missing = dataFileCause(book.string());
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, "no file \"data\" in " + book.string());

    fs::create_directory(book / "data");
    std::optional<std::string> folder = dataFileCause(book.string());
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, data + " is not a file");
    fs::remove(book / "data");

    std::ofstream(data) << "pages";
    setTime(book / "data", expectedDataTime + 2);
    std::optional<std::string> restamped = dataFileCause(book.string());
    ASSERT_TRUE(restamped);
    EXPECT_EQ(*restamped, "the time stamp of " + data +
                              " is 1995-03-14 10:00:02 UTC, not the book's 1995-03-14 10:00:00 "
                              "UTC; `folio-pack stamp " +
                              data + "` sets it");

    setTime(book / "data", expectedDataTime);
    EXPECT_EQ(dataFileCause(book.string()), std::nullopt);
}

}  // namespace
}  // namespace host
