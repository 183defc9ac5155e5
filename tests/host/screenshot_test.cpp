/*
 * Checks how a screenshot is named and which folder it goes to. The folder depends on the
 * environment, a configuration file under the home folder and the current folder, so the fixture
 * supplies a scratch home and the tests change one of these at a time. Environment and current
 * folder belong to the whole process, which is why both are put back afterwards.
 */
#include "host/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace host {
namespace {

TEST(Screenshot, NamedAfterTheLocalTimeWithACountForTheSameSecond) {
    std::tm t{};
    // The tm structure counts years from 1900 and months from 0, so this is 5 January 2026,
    // 07:03:09. Single digits are padded to two in the name.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(screenshotName(t), "folio-20260105-070309.png");
    EXPECT_EQ(screenshotName(t, 2), "folio-20260105-070309-2.png");
}

namespace fs = std::filesystem;

// A scratch home, and the environment put back after the test.
class UserFolders : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // A variable that was not set is kept as nullopt, so that TearDown() removes it again
            // instead of leaving it set to an empty text.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::string pattern = (fs::temp_directory_path() / "folio-home-XXXXXX").string();
        // mkdtemp writes the name it chose into the pattern itself, which therefore has to be a
        // writable string.
        home_ = mkdtemp(pattern.data());
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        fs::remove_all(home_);
    }
    void userDirs(const std::string& folder, const std::string& text) {
        fs::create_directories(folder);
        // The stream is a temporary and closes at the end of the statement, so the text is in the
        // file before anything reads it.
        std::ofstream(folder + "/user-dirs.dirs") << text;
    }
    std::string home_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(UserFolders, PicturesFolderReadsUserDirsAsXdgUserDirDoes) {
    struct Case {
        const char* name;
        std::string text;  // ~/.config/user-dirs.dirs; empty: none
        std::string folder;
    };
    // The expected paths contain home_, so the table can only be built once SetUp() has run.
    const Case cases[] = {
        {"no file", "", home_ + "/Pictures"},
        {"under home", "# a comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home_ + "/Bilder"},
        {"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics\"\n",
         "/data/pics"},
        {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n",
         home_ + "/Two"},
        {"a form the rules do not allow", "XDG_PICTURES_DIR=\"Pics\"\n", home_ + "/Pictures"},
        {"commented out", "#XDG_PICTURES_DIR=\"/data/pics\"\n", home_ + "/Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the case before, or it would still be read by a case that writes
        // none.
        fs::remove_all(home_ + "/.config");
        if (!c.text.empty())
            userDirs(home_ + "/.config", c.text);
        EXPECT_EQ(picturesFolder(), c.folder);
    }
    // XDG_CONFIG_HOME moves the file; a relative one is ignored.
    userDirs(home_ + "/elsewhere", "XDG_PICTURES_DIR=\"$HOME/Moved\"\n");
    setenv("XDG_CONFIG_HOME", (home_ + "/elsewhere").c_str(), 1);
    EXPECT_EQ(picturesFolder(), home_ + "/Moved");
    // The lookup falls back to .config under the home folder, where the last case left only a
    // commented line, hence the plain Pictures folder.
    setenv("XDG_CONFIG_HOME", "elsewhere", 1);
    EXPECT_EQ(picturesFolder(), home_ + "/Pictures");
    // With no home folder there is nothing to build a path on, and the answer is empty.
    unsetenv("HOME");
    EXPECT_EQ(picturesFolder(), "");
}

// The current folder while it takes files; the pictures folder (made) once
// it cannot, even for root: a folder that is gone takes nothing.
TEST_F(UserFolders, ScreenshotsGoToThePicturesFolderWhenTheCurrentOneTakesNoFile) {
    EXPECT_EQ(screenshotFolder(std::string("/some/shots")), "/some/shots");
    // Has to be read now: once the current folder has been removed, asking for its path fails.
    const fs::path before = fs::current_path();
    const std::string gone = home_ + "/gone";
    fs::create_directory(gone);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    EXPECT_EQ(screenshotFolder(std::nullopt), ".");
    // The process stays in the folder although its name is gone, and no file can be created there
    // any more.
    fs::remove(gone);
    EXPECT_EQ(screenshotFolder(std::nullopt), home_ + "/Pictures");
    EXPECT_TRUE(fs::is_directory(home_ + "/Pictures"));
    // Later tests in the same process need a current folder that exists.
    fs::current_path(before);
}

}  // namespace
}  // namespace host
