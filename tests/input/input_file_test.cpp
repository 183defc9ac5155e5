#include "tools/input/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include "tests/support/scratch_folder.h"

namespace {

class InputFile : public ::testing::Test {
  protected:
    std::string file(const std::string& name) const { return scratch_.file(name); }

    test_support::ScratchFolder scratch_{"input"};
    const std::filesystem::path& folder_ = scratch_.path();
};

std::string refusal(const std::string& path, input::Accept accept) {
    try {
        input::readFile(path, 1024, "a test file", accept);
    } catch (const input::Error& e) {
        return e.what();
    }
    return "";
}

// What is not a regular file is refused before a read, and never waited on:
// a FIFO has no writer here, so an open or read that waited would not end.
TEST_F(InputFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    std::ofstream(file("plain")) << "text";
    std::filesystem::create_directory(file("folder"));
    ASSERT_EQ(mkfifo(file("fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink(file("fifo"), file("link-to-fifo"));
    const struct {
        std::string path;
        std::string says;  // empty: read
    } cases[] = {
        {file("plain"), ""},
        {file("absent"), file("absent") + ": no such file"},
        {file("folder"), file("folder") + ": a folder, not a file"},
        {file("fifo"), file("fifo") + ": a named pipe, not a file"},
        {file("link-to-fifo"), file("link-to-fifo") + ": a named pipe, not a file"},
        {"/dev/null", "/dev/null: a device, not a file"},
        {"/dev/zero", "/dev/zero: a device, not a file"},
        {file("bad\x1b[2Jname"), file("bad\\x1B[2Jname") + ": no such file"},
    };
    for (input::Accept accept : {input::Accept::regularFile, input::Accept::regularFileOrPipe}) {
        for (const auto& c : cases) {
            EXPECT_EQ(refusal(c.path, accept), c.says) << c.path;
        }
    }
}

// A pipe handed over (as the shell's /dev/fd/N is) is read where the caller
// takes one, within the same bound as a file.
TEST_F(InputFile, ReadsAHandedOverPipeWithinTheBound) {
    for (size_t sent : {size_t{1024}, size_t{1025}}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const std::string path = "/dev/fd/" + std::to_string(ends[0]);
        std::thread writer([&] {
            const std::string bytes(sent, 'x');
            EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(sent));
            close(ends[1]);
        });
        EXPECT_EQ(refusal(path, input::Accept::regularFile), path + ": a named pipe, not a file");
        if (sent == 1024) {
            EXPECT_EQ(input::readFile(path, 1024, "a test file", input::Accept::regularFileOrPipe),
                      std::vector<uint8_t>(1024, 'x'));
        } else {
            EXPECT_EQ(refusal(path, input::Accept::regularFileOrPipe),
                      path + ": too large for a test file (more than 1024 bytes)");
        }
        writer.join();
        close(ends[0]);
    }
}

TEST_F(InputFile, RefusesAFileLargerThanTheBoundUnread) {
    {
        std::ofstream out(file("large"));
        out << std::string(1025, 'y');
    }
    EXPECT_EQ(refusal(file("large"), input::Accept::regularFile),
              file("large") + ": too large for a test file (more than 1024 bytes)");
    // A sparse file of 16 GB is refused by its size, never read.
    int fd = open(file("huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{1} << 34), 0);
    close(fd);
    EXPECT_EQ(refusal(file("huge"), input::Accept::regularFile),
              file("huge") + ": too large for a test file (more than 1024 bytes)");
}

}  // namespace
