// Where an output may go and how it is written: nothing but a regular file or
// a new name is ever replaced, never an input, and never half.
#include "tools/output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void writeText(const std::string& path, const std::string& text,
               const output::Options& options = {}) {
    output::writeFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                      options);
}

class OutputFile : public testing::Test {
  protected:
    std::string at(const std::string& name) const { return dir_ + "/" + name; }
    size_t entries() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    test_support::ScratchFolder scratch_{"output"};
    std::string dir_ = scratch_.string();
};

TEST_F(OutputFile, WritesANewFileAndReplacesARegularOneKeepingItsPermissions) {
    writeText(at("new"), "first");
    EXPECT_EQ(contents(at("new")), "first");
    ASSERT_EQ(chmod(at("new").c_str(), 0640), 0);
    writeText(at("new"), "second");
    EXPECT_EQ(contents(at("new")), "second");
    struct stat status {};
    ASSERT_EQ(stat(at("new").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u);  // no temporary file left beside it
}

TEST_F(OutputFile, SetsTheTimesBeforeTheFileTakesItsName) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {795175200, 0}};
    writeText(at("stamped"), "x", {{}, times});
    struct stat status {};
    ASSERT_EQ(stat(at("stamped").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 795175200);
}

// Each place refused leaves what was there exactly as it was.
TEST_F(OutputFile, RefusesEveryPlaceThatIsNotARegularFileOrANewName) {
    fs::create_directories(at("folder"));
    ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
    fs::create_symlink(at("missing"), at("dangling"));
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {"/dev/null", "a device"},
        {at("folder"), "a folder"},
        {at("pipe"), "a pipe"},
        {at("dangling"), "does not exist"},
        {at("no-such-folder/file"), "does not exist"},
        {"", "no output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            writeText(c.path, "replaced");
            ADD_FAILURE() << "written";
        } catch (const output::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    struct stat status {};
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_TRUE(fs::is_directory(at("folder")));
    EXPECT_TRUE(fs::is_fifo(at("pipe")));
    EXPECT_FALSE(fs::exists(at("missing")));
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_FALSE(fs::exists(at("no-such-folder")));
}

// Also when it is named another way: a link, a hard link, a longer path.
TEST_F(OutputFile, RefusesAnInputUnderAnyName) {
    put(at("book"), "the book");
    fs::create_symlink(at("book"), at("link"));
    fs::create_hard_link(at("book"), at("hard"));
    for (const std::string& path : {at("book"), at("link"), at("hard"), dir_ + "/./book"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(writeText(path, "picture", {{at("book")}}), output::Error);
        EXPECT_EQ(contents(at("book")), "the book");
    }
    EXPECT_NO_THROW(output::checkTarget(at("other"), {at("book")}));
}

TEST_F(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
    put(at("target"), "old");
    fs::create_symlink("target", at("link"));
    EXPECT_EQ(output::checkTarget(at("link")), fs::canonical(at("target")).string());
    writeText(at("link"), "new");
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_EQ(contents(at("target")), "new");
}

}  // namespace
