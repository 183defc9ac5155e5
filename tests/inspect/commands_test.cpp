// The commands as a user runs them: output, --json shape and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <numeric>

#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/text_view.h"

namespace {

// Calls the folio-pack command functions inside the test process and checks the status they return
// and the text they print. A test makes a scratch folder, writes a sample book into it with
// writeClean or writeBook, and passes the argument words to run, which captures standard output;
// runSaying wraps run and captures standard error too. Faulty books come from a change made before
// serializing or from bytes patched after it. The last test calls viewText directly, with no book
// file or command.
struct CommandRun {
    int status;
    std::string out;
};

// The words are taken by value because argv points into their own writable characters, which must
// live until the command returns. They start at the first argument: no program or command name
// goes in front.
CommandRun run(int (*command)(pack::Arguments), std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    testing::internal::CaptureStdout();
    int status = command(pack::Arguments(argv.data(), argv.size()));
    return {status, testing::internal::GetCapturedStdout()};
}

// The change is made to the book before it is serialized, so the writer lays out the changed book.
// Every call writes book.data in the given folder: a second call with the same folder replaces the
// earlier book, and a path kept from the first call then names the new one.
std::string writeClean(
    const std::string& folder,
    const std::function<void(book::Book&)>& change = [](book::Book&) {}) {
    book::Book b = inspect_test::cleanBook();
    change(b);
    std::string path = folder + "/book.data";
    inspect_test::writeBook(path, book::serialize(b));
    return path;
}

TEST(InspectJson, HasTheDocumentedShape) {
    test_support::ScratchFolder scratch("json");
    std::string path = writeClean(scratch.string());
    CommandRun r = run(pack::inspectCommand, {path, "--json"});
    ASSERT_EQ(r.status, 0);
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["schema"], 1);
    EXPECT_EQ(doc["file"], path);
    EXPECT_EQ(doc["opens"], true);
    EXPECT_EQ(doc["storedPageCount"], 3);
    EXPECT_TRUE(doc["findings"].is_array() && doc["findings"].empty());
    const nlohmann::json& pages = doc["pages"];
    // Asserted, since the checks below index pages 0 and 1.
    ASSERT_EQ(pages.size(), 3u);

    const nlohmann::json& cover = pages[0];
    EXPECT_EQ(cover["index"], 0);
    EXPECT_EQ(cover["offset"], book::pageOffsets(inspect_test::cleanBook())[0]);
    EXPECT_EQ(cover["complete"], true);
    EXPECT_EQ(cover["text"]["marked"], nlohmann::json({"tour", "gallery"}));
    EXPECT_EQ(cover["text"]["lines"],
              nlohmann::json({" Welcome to the [tour] of the", "  [gallery] and its rooms."}));
    EXPECT_EQ(cover["text"]["storedLength"], cover["text"]["glyphs"].size());
    // The count stored in the file and the length of the list are separate values; in an undamaged
    // book they agree.
    EXPECT_EQ(cover["storedHotspotCount"], 9);
    ASSERT_EQ(cover["hotspots"].size(), 9u);
    const nlohmann::json& next = cover["hotspots"][0];
    EXPECT_EQ(next["kind"], "button");
    EXPECT_EQ(next["label"], "Next");
    // "target" is the number in the book and "shows" the page the viewer goes to. They are equal
    // here because 1 is a page of the book; a target of 9 in a book of pages 0 to 2 would show
    // page 2.
    EXPECT_EQ(next["target"], 1);
    EXPECT_EQ(next["shows"], 1);
    EXPECT_EQ(next["rect"], nlohmann::json({40, 432, 88, 448}));
    EXPECT_EQ(next["drawn"], nlohmann::json({40, 432, 88, 448}));
    const nlohmann::json& area = cover["hotspots"][5];
    EXPECT_EQ(area["kind"], "area");
    EXPECT_EQ(area["kindValue"], -4);
    // An area has no label key at all. It is asked for with contains, because [] with an absent
    // key on a const json is undefined behaviour.
    EXPECT_FALSE(area.contains("label"));

    // A page without text keeps its "text" key, with null as the value.
    EXPECT_TRUE(pages[1]["text"].is_null());
    // The pixel counts of the colours in use must add up to the whole picture, so no pixel is left
    // out or counted twice.
    int pixels = 0;
    for (const nlohmann::json& entry : pages[1]["paletteInUse"]) {
        pixels += entry["pixels"].get<int>();
        EXPECT_EQ(entry["colour"].get<std::string>().size(), 7u);
        EXPECT_LE(entry["red"].get<int>(), 63);
    }
    EXPECT_EQ(pixels, PICTURE_SIZE);
}

TEST(CheckCommand, ExitsWithOneOnAnErrorAndListsIt) {
    test_support::ScratchFolder folderScratch("check");
    std::string folder = folderScratch.string();
    // The unchanged book sets the baseline: what check reports further down comes from the changes
    // made to it.
    CommandRun clean = run(pack::checkCommand, {writeClean(folder), "--json"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(nlohmann::json::parse(clean.out)["errors"], 0);

    std::string faulty = writeClean(folder, [](book::Book& b) {
        b.pages[1].hotspots[0].target = 9;  // an error
        b.pages[2].picture[0] = 230;        // a warning
    });
    CommandRun r = run(pack::checkCommand, {faulty, "--json"});
    EXPECT_EQ(r.status, 1);
    nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["errors"], 1);
    EXPECT_EQ(doc["warnings"], 1);
    // Every inner pair starts with a string, so the braces build a JSON object and not an array of
    // arrays. The whole object is compared, so an added or missing key fails too.
    EXPECT_EQ(doc["findings"][0],
              nlohmann::json({{"severity", "error"},
                              {"code", "target"},
                              {"page", 1},
                              {"hotspot", 0},
                              {"message", "target 9 is outside 0 to 2; the viewer shows page 2"}}));
    EXPECT_EQ(doc["findings"][1]["code"], "text-colour-pixels");
    // This finding is about a picture, not a hotspot: the key stays, with null in it.
    EXPECT_TRUE(doc["findings"][1]["hotspot"].is_null());

    CommandRun text = run(pack::checkCommand, {faulty});
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("page 1, hotspot 0: target 9"), std::string::npos) << text.out;

    // A file that cannot be read gives 1, like a book with errors; a missing argument or an
    // unknown option gives 2.
    EXPECT_EQ(run(pack::checkCommand, {folder + "/missing"}).status, 1);
    EXPECT_EQ(run(pack::checkCommand, {}).status, 2);
    EXPECT_EQ(run(pack::checkCommand, {faulty, "--bogus"}).status, 2);

    // A warning alone passes, unless --strict; an error fails either way.
    EXPECT_EQ(run(pack::checkCommand, {faulty, "--strict"}).status, 1);
    // This overwrites the book that faulty names, as both are the same path, so the runs that need
    // the error have to come before it.
    std::string warned = writeClean(folder, [](book::Book& b) { b.pages[2].picture[0] = 230; });
    EXPECT_EQ(run(pack::checkCommand, {warned}).status, 0);
    EXPECT_EQ(run(pack::checkCommand, {warned, "--strict"}).status, 1);
    // Options are taken before the file name as well as after it.
    EXPECT_EQ(run(pack::checkCommand, {"--strict", warned, "--json"}).status, 1);
    EXPECT_EQ(run(pack::checkCommand, {writeClean(folder), "--strict"}).status, 0);

    // A note fails only --strict-notes.
    std::string noted = writeClean(folder, [](book::Book& b) { b.pages[0].hotspots.resize(1); });
    // Cutting page 0 from nine hotspots to its first gives a note and no warning, which is why
    // --strict still passes below.
    CommandRun notes = run(pack::checkCommand, {noted, "--json"});
    EXPECT_EQ(notes.status, 0);
    EXPECT_EQ(nlohmann::json::parse(notes.out)["notes"], 1) << notes.out;
    EXPECT_EQ(run(pack::checkCommand, {noted, "--strict"}).status, 0);
    EXPECT_EQ(run(pack::checkCommand, {noted, "--strict-notes"}).status, 1);
    EXPECT_NE(run(pack::checkCommand, {noted}).out.find("0 errors, 0 warnings, 1 note"),
              std::string::npos);
}

TEST(CheckCommand, SaysTheTimeStampAsADate) {
    test_support::ScratchFolder scratch("date");
    std::string path = writeClean(scratch.string());
    // A book from writeClean passes check as it is, so the status of 1 below comes from this new
    // last-write time.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
    // Captured and dropped, which keeps the command's messages out of the test's own output.
    testing::internal::CaptureStderr();
    CommandRun r = run(pack::checkCommand, {path});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(", not 1995-03-14 10:00:00 UTC"), std::string::npos) << r.out;
    // The time is that of the test run, so no more than the first two digits of the year can be
    // matched.
    EXPECT_NE(r.out.find("last-write time is 20"), std::string::npos) << r.out;
}

// Files that cannot be a book are said to be none, with status 1, by every
// command that reads one; a damaged book is still reported on.
TEST(BookCommands, RefuseWhatCannotBeABook) {
    test_support::ScratchFolder folderScratch("not-a-book");
    std::string folder = folderScratch.string();
    book::Book clean = inspect_test::cleanBook();
    std::vector<uint8_t> bytes = book::serialize(clean);
    // Gives a copy of the book with another offset for page 1. Its entry is the second in the
    // table, four bytes after page 0's, and is stored low byte first: -5 becomes 251, 255, 255,
    // 255.
    auto withOffset = [&](int32_t offset) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i)
            b[PAGE_OFFSETS_OFFSET + 4 + i] = static_cast<uint8_t>(offset >> (8 * i));
        return b;
    };
    std::vector<uint8_t> noPages = bytes;
    // The count takes two bytes, and both are cleared.
    noPages[PAGE_COUNT_OFFSET] = noPages[PAGE_COUNT_OFFSET + 1] = 0;
    // Two cases sit on a boundary. The page past the end starts at exactly the file size, the
    // smallest offset outside the file. The file with the head only stops six bytes into the page
    // table, after page 0's entry and half of page 1's.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string says;
    } cases[] = {
        {"a PNG",
         {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13},
         "not a book file: 12 bytes, too short for the head and page table of a book"},
        {"a manifest", std::vector<uint8_t>(5000, 'x'), "too short"},
        {"head only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + PAGE_OFFSETS_OFFSET + 6),
         "the file ends inside its page table"},
        {"no pages", noPages, "its page count is 0; a book has 1 to 20 pages"},
        {"page past the end", withOffset(static_cast<int32_t>(bytes.size())),
         "the page table puts page 1 at " + std::to_string(bytes.size()) + ", outside the file"},
        {"page before the start", withOffset(-5), "puts page 1 at -5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/file";
        inspect_test::writeBook(path, c.bytes);
        for (auto command : {pack::inspectCommand, pack::checkCommand, pack::graphCommand}) {
            // run captures standard output alone, so standard error needs its own capture, begun
            // before the command and ended after it.
            testing::internal::CaptureStderr();
            CommandRun r = run(command, {path});
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(r.status, 1);
            // The refusal goes to standard error, and a program that reads the command's output
            // gets nothing.
            EXPECT_EQ(r.out, "");
            EXPECT_NE(said.find(path + ": not a book file: "), std::string::npos) << said;
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(pack::renderCommand, {path, "--page", "0", "-o", folder + "/p.png"}).status,
                  1);
        EXPECT_EQ(run(pack::unpackCommand, {path, "-o", folder + "/unpacked"}).status, 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not a book file"),
                  std::string::npos);
        // Refused before any output is made: neither the picture nor the folder is left behind.
        EXPECT_FALSE(std::filesystem::exists(folder + "/p.png"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/unpacked"));
    }
    // A book cut short inside its last page is damaged, not foreign: check
    // says where it ends.
    std::string cut = folder + "/cut";
    // The loss is at the end of the last page, so the page table is whole and its offsets still
    // lie inside the file. That makes this a book to report on, with the finding on standard
    // output.
    inspect_test::writeBook(cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 100));
    CommandRun damaged = run(pack::checkCommand, {cut});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("file-ends"), std::string::npos) << damaged.out;
}

// Every command answers -h and --help on standard output with status 0.
TEST(BookCommands, EveryCommandHasHelp) {
    const struct {
        int (*command)(pack::Arguments);
        const char* usage;
    } commands[] = {{pack::newCommand, "usage: folio-pack new DIR"},
                    {pack::buildCommand, "usage: folio-pack build MANIFEST|DIR"},
                    {pack::stampCommand, "usage: folio-pack stamp FILE"},
                    {pack::inspectCommand, "usage: folio-pack inspect DATA [--json]"},
                    {pack::checkCommand, "usage: folio-pack check DATA [--json] [--strict]"},
                    {pack::renderCommand, "usage: folio-pack render DATA --page N -o FILE.png"},
                    {pack::sheetCommand, "usage: folio-pack sheet DATA -o FILE.png"},
                    {pack::graphCommand, "usage: folio-pack graph DATA"},
                    {pack::unpackCommand, "usage: folio-pack unpack DATA -o DIR [--plain]"}};
    for (const auto& c : commands) {
        for (const char* word : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(c.usage) + " " + word);
            CommandRun r = run(c.command, {word});
            EXPECT_EQ(r.status, 0);
            // rfind from position 0 can match at the very start and nowhere else, so this asks
            // whether the output begins with the usage line.
            EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
            // A line of usage and at least one that says more.
            EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
        }
    }
}

// A picture written over the book it was drawn from would destroy it.
TEST(PictureCommands, NeverWriteOverTheBookOrADevice) {
    test_support::ScratchFolder folderScratch("outputs");
    std::string folder = folderScratch.string();
    std::string path = writeClean(folder);
    std::string link = folder + "/link";
    std::filesystem::create_symlink(path, link);
    std::ifstream in(path, std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};
    // The book is named directly and through a symbolic link, so comparing the two path strings
    // would not be enough to catch the second.
    for (const std::string& out : {path, link, std::string("/dev/null")}) {
        SCOPED_TRACE(out);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(pack::renderCommand, {path, "--page", "0", "-o", out}).status, 1);
        EXPECT_EQ(run(pack::sheetCommand, {path, "-o", out}).status, 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
    }
    // A new stream, because the first one has been read to its end.
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
    // The same command with an ordinary file name works, so the refusals above are due to the
    // output place and not to the other arguments.
    EXPECT_EQ(run(pack::renderCommand, {path, "--page", "0", "-o", folder + "/page.png"}).status,
              0);
}

struct SaidRun {
    int status;
    std::string out;
    std::string err;
};

// Must not be called while standard error is already being captured, since gtest allows one
// capture of a stream at a time. The braces evaluate their parts from left to right, and the
// command has finished before the capture is read.
SaidRun runSaying(int (*command)(pack::Arguments), std::vector<std::string> words) {
    testing::internal::CaptureStderr();
    CommandRun r = run(command, std::move(words));
    return {r.status, r.out, testing::internal::GetCapturedStderr()};
}

// A book named by its folder, as folio takes it; each command that writes
// says what it wrote, in one line.
TEST(BookCommands, TakeTheBooksFolderAndSayWhatTheyWrote) {
    test_support::ScratchFolder folderScratch("by-folder");
    std::string folder = folderScratch.string();
    std::string book = folder + "/book";
    std::filesystem::create_directory(book);
    // The local string book does not hide the namespace: a name before :: is looked up among
    // namespaces and types, not variables.
    inspect_test::writeBook(book + "/data", book::serialize(inspect_test::cleanBook()));
    // The commands are given the folder, but their messages name the data file inside it.
    const std::string data = book + "/data";
    for (auto command : {pack::checkCommand, pack::inspectCommand, pack::graphCommand}) {
        SaidRun r = runSaying(command, {book});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_NE(runSaying(pack::checkCommand, {book}).out.find(data + ": 0 errors"),
              std::string::npos);

    const struct {
        const char* name;
        int (*command)(pack::Arguments);
        std::vector<std::string> words;
        std::string says;  // the start of standard output
    } writers[] = {
        {"render",
         pack::renderCommand,
         {book, "--page", "1", "-o", folder + "/p.png"},
         "wrote " + folder + "/p.png: page 1 of " + data + " as the viewer shows it, 640 x 480\n"},
        {"sheet",
         pack::sheetCommand,
         {book, "-o", folder + "/s.png"},
         "wrote " + folder + "/s.png: the 3 pages of " + data + ", "},
        {"unpack",
         pack::unpackCommand,
         {book, "-o", folder + "/parts"},
         "unpacked " + data + " into " + folder + "/parts: 3 pages in book.toml, "},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        SaidRun r = runSaying(w.command, w.words);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(w.says, 0), 0u) << r.out;
        // One line break in all, so nothing comes before or after the message; the starts above
        // that stop at a comma leave the rest of that line open.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
}

// What cannot be written is said before any work, in folio-pack's words
// (never a library's), and nothing is written.
TEST(BookCommands, RefuseAnOutputPlaceBeforeTheWork) {
    test_support::ScratchFolder folderScratch("refused-outputs");
    std::string folder = folderScratch.string();
    std::string path = writeClean(folder);
    // Each case is fine but for its output: the wrong file type in the name, a folder that would
    // have to lie under the book file, or a folder that does not exist.
    const struct {
        const char* name;
        int (*command)(pack::Arguments);
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {"sheet as JPEG",
         pack::sheetCommand,
         {path, "-o", folder + "/s.jpg"},
         "folio-pack: " + folder + "/s.jpg: a JPEG name for a PNG file; name it " + folder +
             "/s.png\n"},
        {"render as WebP",
         pack::renderCommand,
         {path, "--page", "0", "-o", folder + "/p.webp"},
         "a WebP name for a PNG file"},
        {"web as PNG",
         pack::webCommand,
         {path, "-o", folder + "/page.png"},
         "a PNG name for an HTML file; name it " + folder + "/page.html"},
        {"unpack under a file",
         pack::unpackCommand,
         {path, "-o", path + "/parts"},
         "folio-pack: cannot write into " + path + "/parts: the folder " + path +
             " takes no new file (Not a directory)\n"},
        {"render into no folder",
         pack::renderCommand,
         {path, "--page", "0", "-o", folder + "/none/p.png"},
         "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaidRun r = runSaying(c.command, c.words);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // The standard library's own filesystem exceptions begin with these words, so finding them
        // would mean that one was printed as it came.
        EXPECT_EQ(r.err.find("filesystem error"), std::string::npos) << r.err;
    }
    // Counted after all the cases, so a file or folder left by one of them shows up here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // the book
}

TEST(GraphCommand, DrawsEveryLinkToThePageItShows) {
    test_support::ScratchFolder scratch("graph");
    // With three pages, a target of 12 shows page 2, so this hotspot of page 2 becomes an edge
    // from p2 to itself, in red and with the stored target in its label.
    std::string path =
        writeClean(scratch.string(), [](book::Book& b) { b.pages[2].hotspots[1].target = 12; });
    CommandRun r = run(pack::graphCommand, {path});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("digraph book {", 0), 0u);
    EXPECT_NE(r.out.find("p0 -> p1 [label=\"Next\"];"), std::string::npos) << r.out;
    // A button's edge carries its label; an area has none and is named by its index on the page,
    // here hotspot 5.
    EXPECT_NE(r.out.find("p0 -> p2 [label=\"area 5\", style=dashed];"), std::string::npos);
    EXPECT_NE(r.out.find("p2 -> p2 [label=\"End (target 12)\", color=red, fontcolor=red];"),
              std::string::npos);
    size_t edges = 0;
    for (size_t at = r.out.find(" -> "); at != std::string::npos; at = r.out.find(" -> ", at + 1)) {
        ++edges;
    }
    // One edge for each hotspot, nine on page 0, one on page 1 and two on page 2, even where
    // several lead to the same page.
    EXPECT_EQ(edges, 9u + 1u + 2u);
}

// Marked runs as the viewer colours them: from an "@" to the next space, over
// line breaks; 10 is skipped, 13 breaks the row, END_OF_TEXT ends the text.
TEST(TextView, ShowsRowsAndMarkedWordsAsDrawn) {
    struct Case {
        std::vector<uint8_t> text;
        std::vector<std::string> lines;
        std::vector<std::string> marked;
    };
    auto g = inspect_test::glyphs;
    std::vector<uint8_t> atEnd = g("@gold");
    // The row breaks inside the marked run, but a break is not a space: the brackets close and
    // open again around it, and "gold" and "next" count as one marked word.
    atEnd.insert(atEnd.end(), {13, 10});
    for (uint8_t c : g("next word"))
        atEnd.push_back(c);
    std::vector<uint8_t> stopped = g("ab");
    stopped.push_back(END_OF_TEXT);
    stopped.push_back('c');
    // An "@" is drawn as a blank, so " plain @gold" has two spaces before the bracket and "@@x"
    // has two blanks and the word "x". Two 13s in a row leave an empty row. In the last case bytes
    // 0, 7 and 255 are written as \x and two hex digits, and a real backslash is doubled to tell
    // it from these.
    const Case cases[] = {
        {g(" plain @gold plain"), {" plain  [gold] plain"}, {"gold"}},
        {atEnd, {" [gold]", "[next] word"}, {"goldnext"}},
        {g("@@x"), {"  [x]"}, {"x"}},
        {{'a', 10, 'b', 13, 13, 'c'}, {"ab", "", "c"}, {}},
        {stopped, {"ab"}, {}},
        {{0, 7, '\\', 255}, {"\\x00\\x07\\\\\\xFF"}, {}},
    };
    for (const Case& c : cases) {
        inspect::TextView view = inspect::viewText(c.text);
        EXPECT_EQ(view.lines, c.lines);
        EXPECT_EQ(view.markedWords, c.marked);
    }
}

}  // namespace
