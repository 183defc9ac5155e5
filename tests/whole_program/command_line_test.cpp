// Mistakes of folio's caller end with status 2 and what is wrong on standard
// error, before any machine starts: no trace, nothing on standard output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "folio_process.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/png/png_image.h"

namespace {

// Runs each bad command line with a --trace option put in front, so that a trace file on disk
// afterwards would show that a machine had started. Status, both output streams and the missing
// trace are then checked together.
TEST(CommandLine, MistakesEndWithStatus2BeforeTheMachine) {
    test_support::ScratchFolder workScratch("command-line");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    std::ofstream(work + "/bad-script") << "wait 1\n\n# fine so far\nmove 10\n";
    // A plain file serves both as a BOOK that is not a folder and as a bad --shots target.
    std::ofstream(work + "/not-a-folder") << "x";
    const std::string trace = work + "/trace";
    struct Case {
        std::vector<std::string> args;
        std::string saying;
    };
    // Each saying is a fragment searched for in standard error, not the whole message. The name
    // nowhere must stay uncreated in work, as several cases depend on its absence.
    const Case cases[] = {
        {{"--frobnicate", work}, "unknown option --frobnicate"},
        {{work, work}, "only one BOOK"},
        {{"--headless", work + "/nowhere"}, "nowhere does not exist"},
        {{"--headless", work + "/not-a-folder"},
         "not-a-folder is neither a folder nor a file named \"data\""},
        {{"--headless", work + "/nowhere/data"}, "nowhere/data does not exist"},
        {{"--headless", "--script", work + "/no-script", work}, "no-script: no such file"},
        {{"--headless", "--script", work, work}, "a folder, not a file"},
        {{"--headless", "--script", work + "/bad-script", work},
         "bad-script, line 4: move takes two whole numbers"},
        {{"--clock", "virtual", work}, "--clock virtual needs --headless"},
        {{"--headless", "--memory", "2T", work}, "--memory takes a size"},
        {{"--headless", "--trace", work + "/nowhere/trace", work}, "--trace: cannot write"},
        {{"--watch", "--script", work + "/bad-script", work}, "use one of them"},
        {{"--shots", work + "/not-a-folder", work},
         "--shots " + work + "/not-a-folder is not a folder"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--trace", trace};
        // The case that tests --trace itself brings its own option, and its saying contains the
        // word; the common one is dropped there so that --trace is given once.
        if (c.saying.find("trace") != std::string::npos) {
            args.clear();
        }
        args.insert(args.end(), c.args.begin(), c.args.end());
        folio_process::Result result = folio_process::run(args, work);
        EXPECT_EQ(result.status, 2) << c.saying;
        EXPECT_EQ(result.out, "") << c.saying;
        EXPECT_NE(result.err.find(c.saying), std::string::npos)
            << "wanted \"" << c.saying << "\", got: " << result.err;
        EXPECT_FALSE(std::filesystem::exists(trace)) << c.saying << ": a machine was traced";
        // Clears a trace left by a failed case, so that the next cases are not blamed for it.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(trace);
    }
}

// What a file manager hands over: the book's file, not its folder.
TEST(CommandLine, BookMayBeItsDataFile) {
    test_support::ScratchFolder workScratch("data-file");
    std::string work = workScratch.string();
    // The book gets a folder of its own, apart from the script, the trace and the picture, and is
    // named on the command line by its data file alone.
    std::string book = work + "/book";
    std::filesystem::create_directories(book);
    test_books::writeBook(book, test_books::twoPageBook());
    std::ofstream(work + "/script") << "wait 2\nsnapshot " << work << "/shown.png\n";
    folio_process::Result result =
        folio_process::run({"--headless", "--clock", "virtual", "--script", work + "/script",
                            "--trace", work + "/trace", book + "/data"},
                           work);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    png::Image shown = png::read(work + "/shown.png");
    // Byte offset of the probe pixel, at four bytes a pixel and row after row: in a picture 640
    // wide, x 10 and y 2 would give (2 * 640 + 10) * 4 = 5160. Only the first of the four bytes is
    // compared.
    size_t at = (static_cast<size_t>(test_books::PROBE_Y) * shown.width + test_books::PROBE_X) * 4;
    EXPECT_EQ(shown.rgba[at], test_books::shown(test_books::PAGE0_COLOUR[0]));
}

// The trace goes over a regular file or a new name, never over the book, the
// script, a device or a folder; a refusal changes nothing.
TEST(CommandLine, TraceOnlyWhereAnOutputMayGo) {
    test_support::ScratchFolder workScratch("trace-target");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    // Script and book are both usable, which leaves the trace's target as the one thing to refuse.
    std::ofstream(work + "/script") << "key\n";
    // Reaches the book's file under another name, so comparing path strings alone would not catch
    // it.
    std::filesystem::create_symlink(work + "/data", work + "/link-to-data");
    // Taken before any run, to be compared after each case: opening the trace for writing before
    // the refusal would already have emptied the file.
    const std::string book = folio_process::readFile(work + "/data");
    const std::string script = folio_process::readFile(work + "/script");
    struct Case {
        std::string trace;
        std::string saying;
    };
    const Case cases[] = {
        {work + "/data", "an input"},   {work + "/link-to-data", "the input"},
        {work + "/script", "an input"}, {work, "a folder"},
        {"/dev/null", "a device"},
    };
    for (const Case& c : cases) {
        folio_process::Result result = folio_process::run(
            {"--headless", "--script", work + "/script", "--trace", c.trace, work}, work);
        EXPECT_EQ(result.status, 2) << c.trace;
        EXPECT_NE(result.err.find("--trace: cannot write " + c.trace), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << result.err;
        EXPECT_EQ(folio_process::readFile(work + "/data"), book) << c.trace;
        EXPECT_EQ(folio_process::readFile(work + "/script"), script) << c.trace;
    }
    // Equal contents would not show a link replaced by a regular file, so the link itself is
    // checked too.
    EXPECT_TRUE(std::filesystem::is_symlink(work + "/link-to-data"));
}

// rfind with position 0 matches only at the very start, so the usage line and the version's "folio
// " must come first in the output, with nothing printed ahead of them.
TEST(CommandLine, HelpAndVersionOnStandardOutput) {
    test_support::ScratchFolder workScratch("help");
    std::string work = workScratch.string();
    folio_process::Result help = folio_process::run({"--help"}, work);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: folio [OPTIONS] [BOOK]\n", 0), 0u) << help.out;
    for (const char* option :
         {"--headless", "--clock", "--script", "--trace", "--no-vesa", "--no-mouse", "--memory",
          "--scale", "--fullscreen", "--watch", "--record", "--shots", "-V"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    // The script commands, each at the start of its line.
    for (const char* command : {"\n  wait N", "\n  move X Y", "\n  press", "\n  release",
                                "\n  key [C]", "\n  snapshot FILE"}) {
        // The newline and two spaces in the searched text keep a word such as key or press
        // elsewhere in the help from passing for the command's own entry.
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    for (const char* form : {"--version", "-V"}) {
        folio_process::Result version = folio_process::run({form}, work);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.rfind("folio ", 0), 0u) << version.out;
    }
}

// What folio is asked to write on a standard stream must arrive there: help
// or the version on a full or closed standard output, a trace on a closed
// standard error, each fails with status 1; the book's own text (a start-up
// failure's message) on a full standard output is said lost, and the run
// keeps the book's status.
TEST(CommandLine, AStandardStreamThatCannotBeWrittenFailsTheRun) {
    test_support::ScratchFolder workScratch("closed-streams");
    std::string work = workScratch.string();
    test_books::writeBook(work, test_books::twoPageBook());
    // /dev/full opens normally but fails each write with "No space left on device", while >&-
    // closes the descriptor, so a write to it gives "Bad file descriptor". The two need separate
    // rows because the failures differ in kind.
    const struct {
        const char* redirection;
        std::vector<std::string> args;
        int status;
        const char* says;  // on standard error; nullptr when it is closed
    } cases[] = {
        {">/dev/full", {"--version"}, 1, "folio: cannot write standard output: No space left"},
        {">/dev/full", {"--help"}, 1, "folio: cannot write standard output: No space left"},
        {">&-", {"--version"}, 1, "folio: cannot write standard output: Bad file descriptor"},
        {">&-", {"--help"}, 1, "folio: cannot write standard output: Bad file descriptor"},
        {"2>&-", {"--headless", "--clock", "virtual", "--trace", "-", work}, 1, nullptr},
        {">/dev/full",
         {"--headless", "--clock", "virtual", "--no-vesa", work},
         255,
         "folio: cannot write standard output: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.redirection) + " " + c.args.back());
        // The shell takes the first argument after its command string as $0 and the rest as "$@",
        // so folio's path must come directly after the string and the case's arguments follow it.
        // The quotes keep each argument whole, and exec puts folio in the shell's place, so the
        // status is folio's own.
        std::vector<std::string> args = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redirection,
                                         FOLIO_EXECUTABLE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        folio_process::Result result = folio_process::run(args, work, "/bin/sh");
        EXPECT_EQ(result.status, c.status) << result.err;
        // With standard error closed there is nowhere for a message to arrive, so that row is
        // judged by its status alone.
        if (c.says != nullptr) {
            EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        }
    }
}

}  // namespace
