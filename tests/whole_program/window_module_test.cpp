// The window front end is a module of its own: a headless run loads no
// display library, and a folio without the module says so when asked for a
// window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"

namespace {

// The dynamic loader names every library it loads on standard error.
TEST(WindowModule, AHeadlessRunLoadsNoDisplayLibrary) {
    test_support::ScratchFolder workScratch("headless-libraries");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::ofstream(work + "/script") << "wait 1\nsnapshot " << work << "/shot.png\n";
    setenv("LD_DEBUG", "libs", 1);
    folio_process::Result result = folio_process::run(
        {"--headless", "--clock", "virtual", "--script", work + "/script", work}, work);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(work + "/shot.png"));
    // The loader did report: the snapshot's own library is there.
    EXPECT_NE(result.err.find("libpng16"), std::string::npos) << result.err;
    for (const char* display : {"libSDL2", "libX11", "libwayland", "libGL", "libdrm"}) {
        EXPECT_EQ(result.err.find(display), std::string::npos) << display << " was loaded";
    }
}

TEST(WindowModule, WithoutTheModuleAWindowRunSaysWhatIsMissing) {
    test_support::ScratchFolder workScratch("no-window-module");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    const std::string copy = work + "/folio";
    std::filesystem::copy_file(FOLIO_EXECUTABLE, copy);
    folio_process::Result result = folio_process::run({work}, work, copy);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("no window can be opened (no folio-window.so beside folio"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("try --headless"), std::string::npos) << result.err;
    // Headless, the same copy runs the book.
    std::ofstream(work + "/script") << "wait 1\n";
    EXPECT_EQ(
        folio_process::run({"--headless", "--clock", "virtual", "--script", work + "/script", work},
                           work, copy)
            .status,
        0);
}

}  // namespace
