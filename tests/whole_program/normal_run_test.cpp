// A normal run of a small book: the script drives the pointer, follows a link
// and takes snapshots; the script's final Escape ends the viewer through its
// own shutdown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "folio_process.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/script.h"
#include "host/session.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/png/png_image.h"
#include "trace_order.h"

namespace {

using namespace trace_order;
using test_books::shown;

// The pixel's colour in a snapshot.
std::array<uint8_t, 3> pixel(const png::Image& image, int x, int y) {
    size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

std::array<uint8_t, 3> onScreen(const std::array<uint8_t, 3>& sixBit) {
    return {shown(sixBit[0]), shown(sixBit[1]), shown(sixBit[2])};
}

// After the main loop's last keyboard-status call: the vector back, the
// timer back to 18.2 Hz, the frames released, text mode; nothing else.
void expectShutdownOrder(const std::vector<std::string>& trace) {
    int loopEnd = last(trace, "DOS 0B");
    ASSERT_GE(loopEnd, 0) << joined(trace);
    std::vector<std::string> rest = after(trace, loopEnd);
    const std::vector<std::string> shutdown = {"DOS 25 1C",      "OUT 0043 36", "OUT 0040 FF",
                                               "OUT 0040 FF",    "DOS 49",      "DOS 49",
                                               "INT 10 AX=0003", "DOS 4C 00"};
    EXPECT_TRUE(matchPrefixes(rest, shutdown)) << joined(rest);
}

// A held press and a tap (press and release with no tick between them) both
// follow the link: the mouse driver latches a press until it is reported.
TEST(NormalRun, ScriptFollowsALinkAndSnapshotsShowEachPage) {
    const struct {
        const char* name;
        const char* click;
    } clicks[] = {
        {"held", "wait 2\npress\nwait 2\nrelease\nwait 2\n"},
        {"tap", "wait 2\npress\nrelease\nwait 2\n"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.name);
        test_support::ScratchFolder workScratch(std::string("normal-run-") + click.name);
        std::string work = workScratch.string();
        std::string book = work + "/book";
        std::filesystem::create_directories(book);
        test_books::writeBook(book, test_books::twoPageBook());
        const test_books::Rect link = test_books::PAGE0_LINK;
        std::ofstream(work + "/script")
            << "wait 2\n"
            << "snapshot first.png\n"
            << "move " << (link.x1 + link.x2) / 2 << " " << (link.y1 + link.y2) / 2 << "\n"
            << click.click << "snapshot " << work << "/second.png\n";
        // A relative snapshot is relative to where folio started: the test's
        // working folder, not the book's.
        std::filesystem::path started = std::filesystem::current_path();
        std::filesystem::current_path(work);
        folio_process::Result result = folio_process::run(
            {"--headless", "--clock", "virtual", "--script", "script", "--trace", "trace", "book"},
            work);
        std::filesystem::current_path(started);

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        png::Image first = png::read(work + "/first.png");
        png::Image second = png::read(work + "/second.png");
        ASSERT_EQ(first.width, 640u);
        ASSERT_EQ(first.height, 480u);
        EXPECT_EQ(pixel(first, test_books::PROBE_X, test_books::PROBE_Y),
                  onScreen(test_books::PAGE0_COLOUR));
        EXPECT_EQ(pixel(second, test_books::PROBE_X, test_books::PROBE_Y),
                  onScreen(test_books::PAGE1_COLOUR));
        EXPECT_EQ(pixel(second, 639, 479), onScreen(test_books::PAGE1_COLOUR));
        expectShutdownOrder(folio_process::readLines(work + "/trace"));
    }
}

// BOOK is the book's folder or its file "data"; either way the viewer runs in
// the folder and shows the book.
TEST(NormalRun, BookIsTheFolderOrItsDataFile) {
    test_support::ScratchFolder workScratch("book-forms");
    std::string work = workScratch.string();
    std::filesystem::create_directories(work + "/book");
    test_books::writeBook(work + "/book", test_books::twoPageBook());
    std::ofstream(work + "/script") << "wait 2\nsnapshot shot.png\n";
    std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(work);
    const std::string books[] = {"book", "book/data", work + "/book/data", "book/./data"};
    for (const std::string& book : books) {
        SCOPED_TRACE(book);
        std::filesystem::remove("shot.png");
        folio_process::Result result = folio_process::run(
            {"--headless", "--clock", "virtual", "--script", "script", book}, work);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "");
        ASSERT_TRUE(std::filesystem::exists("shot.png"));
        EXPECT_EQ(pixel(png::read("shot.png"), test_books::PROBE_X, test_books::PROBE_Y),
                  onScreen(test_books::PAGE0_COLOUR));
    }
    std::filesystem::current_path(started);
}

// The script goes on and the viewer ends through its own path, but folio's
// status says that a snapshot is missing: a folder in its place, the book
// (by name or through a link) or the script.
TEST(NormalRun, ASnapshotThatCannotBeWrittenFailsTheRun) {
    test_support::ScratchFolder workScratch("snapshot-fails");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::filesystem::create_directories(work + "/taken.png");  // a folder in the file's place
    std::ifstream original(work + "/data", std::ios::binary);
    const std::string book{std::istreambuf_iterator<char>(original), {}};
    std::filesystem::create_symlink(work + "/data", work + "/link-to-data");
    std::ofstream(work + "/script") << "wait 1\nsnapshot " << work << "/taken.png\n"
                                    << "snapshot " << work << "/data\n"
                                    << "snapshot " << work << "/fine.png\n"
                                    << "snapshot " << work << "/script\n"
                                    << "snapshot " << work << "/link-to-data\n";
    const std::string scriptText = folio_process::readFile(work + "/script");
    folio_process::Result result =
        folio_process::run({"--headless", "--clock", "virtual", "--script", work + "/script",
                            "--trace", work + "/trace", work},
                           work);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("script line 2: snapshot " + work + "/taken.png"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("script line 3: snapshot " + work + "/data"), std::string::npos)
        << result.err;
    for (int line : {5, 6}) {
        EXPECT_NE(result.err.find("script line " + std::to_string(line) + ": snapshot"),
                  std::string::npos)
            << result.err;
    }
    std::ifstream after(work + "/data", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), book);
    EXPECT_EQ(folio_process::readFile(work + "/script"), scriptText);
    EXPECT_TRUE(std::filesystem::is_symlink(work + "/link-to-data"));
    EXPECT_TRUE(std::filesystem::is_regular_file(work + "/fine.png"));
    expectShutdownOrder(folio_process::readLines(work + "/trace"));
}

// In this process, so that the machine can be asked afterwards: the script's
// final Escape stays unread in the keyboard buffer.
TEST(NormalRun, FinalEscapeStaysInTheBuffer) {
    test_support::ScratchFolder bookScratch("escape-stays");
    std::string book = bookScratch.string();
    test_books::writeBook(book, test_books::twoPageBook());
    host::Options options;
    options.book = book;
    options.headless = true;
    options.clock = host::ClockChoice::virtual_;
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.directory = book;
    settings.standardOutputFd = -1;
    settings.keepTrace = true;
    auto script = host::parseScript("wait 3\n", book);
    ASSERT_TRUE(std::holds_alternative<host::Script>(script));

    host::blockTerminationSignals();
    host::Session session(options, settings, std::get<host::Script>(script));
    EXPECT_EQ(host::runHeadless(session), 0);
    EXPECT_EQ(session.machine().keysInBuffer(), std::vector<uint16_t>{0x011B});
    EXPECT_EQ(session.machine().standardOutput(), "");
    expectShutdownOrder(session.machine().traceLines());
    // The tick vector is the one found at start-up again: the BIOS's own.
    pc::InterruptVector vector = pc::dos::getVector(0x1C);
    EXPECT_EQ(vector.selector, session.machine().biosTickVector().selector);
    EXPECT_EQ(vector.offset, session.machine().biosTickVector().offset);
}

}  // namespace
