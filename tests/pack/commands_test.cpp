// folio-pack build and stamp as the command line runs them: status, output
// file, time stamp, and an earlier book kept whole when a build fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <iterator>

#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/commands.h"

namespace pack {
namespace {

// Calls a command in this process, as main would after taking off the program and command names.
// `words` is taken by value because argv needs writable characters; the pointers lead into these
// strings, which live until the command returns.
int run(int (*command)(Arguments), std::vector<std::string> words) {
    // No null pointer ends the list, unlike main's argv; Arguments is given the count instead.
    // With no words the count is 0.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    return command(Arguments(argv.data(), argv.size()));
}

// Read in binary, so the bytes compare as they are on disk. A file that can't be opened gives "",
// so two missing files would compare equal; callers that compare need one side known to have
// content.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whole seconds. When stat fails the test is marked as failed, and the zeroed struct makes the
// result 0.
time_t modified(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return s.st_mtime;
}

// Sets the access and the modification time alike. The ASSERT returns from this helper alone, so
// the calling test carries on after a failure.
void setModified(const std::string& path, time_t when) {
    struct utimbuf times {
        when, when
    };
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

class Commands : public testing::Test {
  protected:
    // The picture is a busy one because a test compares the book built with dithering to the one
    // without; a flat picture could come out the same both ways.
    void SetUp() override {
        test::writeAsciiFont(dir_.path());
        png::writeRgb(dir_.file("p.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(1));
        writeManifest("p.png");
    }
    // Replaces the whole manifest, with the picture's name as the one thing that varies. The five
    // letters of "Hello" are counted in the size that the first build test expects.
    void writeManifest(const std::string& picture) {
        dir_.write("book.toml", "[book]\nfont = \"test.psfu\"\n[[page]]\nid = \"a\"\npicture = \"" +
                                    picture + "\"\ntext = \"Hello\"\n");
    }
    // Counts the entries directly in the folder, subfolders included but not what they hold. A
    // default-made directory_iterator is the end of any listing.
    size_t filesInFolder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                 std::filesystem::directory_iterator()));
    }
    test::ScratchFolder dir_;
};

TEST_F(Commands, BuildWritesAStampedBookBesideTheManifestAndSaysSoInOneLine) {
    // GoogleTest allows one capture per stream at a time, so each Capture call needs its Get
    // before the next one on that stream.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(buildCommand, {dir_.file("book.toml")}), 0);
    std::string said = testing::internal::GetCapturedStdout();
    std::string data = dir_.file(DATA_FILE_NAME);
    // MatchesRegex has to match the whole output, so a second line or a word before "wrote" fails
    // it. Size, clock time and duration vary, and are checked by their form alone.
    EXPECT_THAT(said, testing::MatchesRegex("wrote " + data +
                                            ": 1 page, [0-9]+ bytes, at "
                                            "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] in [0-9.]+ s\n"));
    EXPECT_EQ(modified(data), expectedDataTime);
    // The 5 is the length of "Hello" in writeManifest(); changing that text means changing this
    // sum.
    EXPECT_EQ(contents(data).size(),
              static_cast<size_t>(PAGE_OFFSETS_OFFSET + 4 + TEXT_POSITION + 5 + 2));

    // The option stands before the manifest and -o after it, so the order of the arguments is
    // tried as well. The second book goes to a file of its own, which keeps the first for
    // comparison.
    EXPECT_EQ(run(buildCommand, {"--no-dither", dir_.file("book.toml"), "-o", dir_.file("plain")}),
              0);
    EXPECT_EQ(modified(dir_.file("plain")), expectedDataTime);
    // Same size, different pixels: the option reaches the quantizer.
    EXPECT_EQ(contents(dir_.file("plain")).size(), contents(data).size());
    EXPECT_NE(contents(dir_.file("plain")), contents(data));
}

TEST_F(Commands, AFailedBuildLeavesTheEarlierBookAsItWas) {
    std::string data = dir_.file(DATA_FILE_NAME);
    // An ASSERT, since without an earlier book there is nothing whose survival could be shown.
    ASSERT_EQ(run(buildCommand, {dir_.file("book.toml")}), 0);
    std::string before = contents(data);
    // A time that differs from the stamp a build gives. A failed build that wrote the same bytes
    // again would pass the comparison of contents, but its new time would give it away.
    setModified(data, 1000000000);
    // Counted after the first build, so the book itself is included. The cases overwrite files
    // that already exist and add none, so any increase comes from the build.
    size_t files = filesInFolder();

    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"missing picture", [&] { writeManifest("gone.png"); }},
        {"picture not a PNG", [&] { dir_.write("p.png", "garbage"); }},
        {"manifest not TOML", [&] { dir_.write("book.toml", "[[page]\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        testing::internal::CaptureStderr();
        // Status 1 is for work that failed; mistakes in the command line end with 2, as tested
        // further down.
        EXPECT_EQ(run(buildCommand, {dir_.file("book.toml")}), 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("book.toml:"), std::string::npos) << said;
        EXPECT_EQ(contents(data), before);
        EXPECT_EQ(modified(data), 1000000000);
        EXPECT_EQ(filesInFolder(), files) << "a temporary file was left behind";
    }
}

// -o naming a device, a folder or one of the build's own inputs is refused
// before anything is read or written, and leaves it as it was.
TEST_F(Commands, BuildWritesOnlyOverARegularFileThatIsNoInput) {
    // Picture and manifest are copied before the loop, because the outputs tried below are these
    // very files.
    std::string picture = contents(dir_.file("p.png"));
    std::string manifest = contents(dir_.file("book.toml"));
    std::filesystem::create_directories(dir_.file("folder/data"));
    // -o folder means folder/data, here a folder.
    const std::string outputs[] = {"/dev/null", dir_.file("folder"), dir_.file("p.png"),
                                   dir_.file("book.toml"), dir_.file("test.psfu")};
    // The font is among the outputs as well: it is an input just because the manifest names it,
    // though it isn't on the command line.
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(buildCommand, {dir_.file("book.toml"), "-o", out}), 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
    }
    // Checks that /dev/null is still a character device. A build that wrote a temporary file and
    // renamed it over the output could, with enough rights, leave a regular file there.
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("folder/data")));
    EXPECT_EQ(contents(dir_.file("p.png")), picture);
    EXPECT_EQ(contents(dir_.file("book.toml")), manifest);
    // Refusing -o must not make the build fall back on the default place beside the manifest.
    EXPECT_FALSE(std::filesystem::exists(dir_.file(DATA_FILE_NAME)));
}

// build DIR reads DIR/book.toml; -o DIR writes DIR/data.
TEST_F(Commands, BuildTakesFoldersForTheManifestAndTheOutput) {
    // Made beforehand, so that -o names an existing folder and not a new file.
    std::filesystem::create_directories(dir_.file("out"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(buildCommand, {dir_.path().string(), "-o", dir_.file("out")}), 0);
    std::string said = testing::internal::GetCapturedStdout();
    std::string data = dir_.file("out/" + std::string(DATA_FILE_NAME));
    EXPECT_EQ(said.rfind("wrote " + data + ": ", 0), 0u) << said;
    EXPECT_EQ(modified(data), expectedDataTime);
    // With -o given, nothing may appear beside the manifest.
    EXPECT_FALSE(std::filesystem::exists(dir_.file(DATA_FILE_NAME)));

    // A folder without a manifest says what it looked for, not "no pages".
    std::filesystem::create_directories(dir_.file("empty"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(buildCommand, {dir_.file("empty")}), 1);
    std::string error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(dir_.file("empty/book.toml") + ": no such file"), std::string::npos)
        << error;
    // A device is no manifest, however much it would give.
    testing::internal::CaptureStderr();
    // The device has no end, so a build that read its manifest before looking at the kind of file
    // would not return.
    EXPECT_EQ(run(buildCommand, {"/dev/zero"}), 1);
    error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("/dev/zero: a device, not a file"), std::string::npos) << error;
    // A manifest path that is a folder inside a folder: said as such.
    std::filesystem::create_directories(dir_.file("nested/book.toml"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(buildCommand, {dir_.file("nested")}), 1);
    error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("a folder, not a file"), std::string::npos) << error;
}

// What new makes builds as it stands, with no warning, and new never writes
// into a folder that holds anything.
TEST_F(Commands, NewStartsABookThatBuildsAndChecksClean) {
    // This folder doesn't exist yet, so newCommand has to make it.
    std::string folder = dir_.file("started");
    testing::internal::CaptureStdout();
    ASSERT_EQ(run(newCommand, {folder}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("started a book in " + folder),
              std::string::npos);
    // Both streams are caught: the "wrote" line is expected and dropped, while a single warning on
    // the error stream fails the check for "".
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(buildCommand, {folder}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(checkCommand, {"--strict-notes", folder + "/" + DATA_FILE_NAME}), 0);
    std::string checked = testing::internal::GetCapturedStdout();
    EXPECT_NE(checked.find("0 errors, 0 warnings, 0 notes"), std::string::npos) << checked;
    // Two pages, each leading to the other.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(graphCommand, {folder + "/" + DATA_FILE_NAME}), 0);
    std::string graph = testing::internal::GetCapturedStdout();
    EXPECT_NE(graph.find("p0 -> p1"), std::string::npos) << graph;
    EXPECT_NE(graph.find("p1 -> p0"), std::string::npos) << graph;

    // Taken before the refused calls, so that the last line can show they left the started book
    // alone.
    std::string manifest = contents(folder + "/book.toml");
    // The first path is a folder that already holds the started book, the second a regular file.
    // Both must be turned down with status 1 and the same words.
    for (const std::string& full : {folder, dir_.file("book.toml")}) {
        SCOPED_TRACE(full);
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(newCommand, {full}), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("new or empty folder"),
                  std::string::npos);
    }
    EXPECT_EQ(contents(folder + "/book.toml"), manifest);
}

TEST_F(Commands, UsageMistakesEndWithStatusTwo) {
    // In order: no manifest, two manifests, -o without its value, an unknown option, and -o twice.
    // A missing manifest file would end with status 1, so the 2 shows that the arguments are
    // judged before any file is looked for.
    const std::vector<std::vector<std::string>> build = {{},
                                                         {"a.toml", "b.toml"},
                                                         {"a.toml", "-o"},
                                                         {"--fast", "a.toml"},
                                                         {"a.toml", "-o", "x", "-o", "y"}};
    for (const auto& words : build) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(buildCommand, words), 2) << words.size();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("usage:"), std::string::npos);
    }
    // The same rule for stamp: no file, two files, an unknown option. The output is caught just to
    // keep it out of the test log.
    for (const auto& words : std::vector<std::vector<std::string>>{{}, {"a", "b"}, {"--all"}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(stampCommand, words), 2) << words.size();
        testing::internal::GetCapturedStderr();
    }
}

// Only what reads as a book is stamped: a manifest or a picture that took
// the book's time would seem to be one.
TEST_F(Commands, StampGivesABookTheBooksTimeAndRefusesAnythingElse) {
    // One empty page is enough. The book is made by the writer directly, so this test doesn't
    // depend on the build, which stamps its own output.
    book::Book blank;
    blank.pages.resize(1);
    const std::vector<uint8_t> bytes = book::serialize(blank);
    std::string copy = dir_.file("copy");
    // Built from a pair of iterators because the book may hold zero bytes, which would cut short a
    // string made from a pointer.
    dir_.write("copy", std::string(bytes.begin(), bytes.end()));
    // A freshly written file has the present time. If it already had the book's, the check after
    // stamping would prove nothing.
    ASSERT_NE(modified(copy), expectedDataTime);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(stampCommand, {copy}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "stamped " + copy +
                  ": last written 1995-03-14 10:00:00 UTC, the time the viewer "
                  "checks\n");
    EXPECT_EQ(modified(copy), expectedDataTime);
    // Stamping may change the time and not one byte of the contents.
    EXPECT_EQ(contents(copy), std::string(bytes.begin(), bytes.end()));

    // A folder names its book "data", as the viewer takes it.
    dir_.write(DATA_FILE_NAME, std::string(bytes.begin(), bytes.end()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(stampCommand, {dir_.path().string()}), 0);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout().rfind("stamped " + dir_.file(DATA_FILE_NAME), 0),
        0u);
    EXPECT_EQ(modified(dir_.file(DATA_FILE_NAME)), expectedDataTime);
    // Removed because the refused cases below include this same folder, which must then have no
    // book in it.
    std::filesystem::remove(dir_.file(DATA_FILE_NAME));

    dir_.write("book.toml", "[book]\npages = [\"cover.png\"]\n");
    // A complete indexed picture with a full palette, so that it is turned down for not being a
    // book and not for being damaged.
    png::writeIndexed(dir_.file("cover.png"), SCREEN_WIDTH, SCREEN_HEIGHT,
                      std::vector<uint8_t>(PICTURE_SIZE, 0), std::vector<png::Rgb>(256));
    // `path` and `named` differ for the folder: the message has to name the data file looked for
    // inside it, not the folder that was given.
    const struct {
        std::string path;
        std::string named;  // the file the message names
        const char* says;
    } refused[] = {{dir_.file("absent"), dir_.file("absent"), "no such file"},
                   {dir_.path().string(), dir_.file(DATA_FILE_NAME), "no such file"},
                   {"/dev/null", "/dev/null", "a device, not a file"},
                   {dir_.file("book.toml"), dir_.file("book.toml"), "not a book file"},
                   {dir_.file("cover.png"), dir_.file("cover.png"), "not a book file"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        // 0 stands for nothing to compare. The absent file has no time, and asking modified() for
        // it would fail the test. /dev/null is left out too, as its time isn't this test's to
        // vouch for.
        const auto before =
            std::filesystem::exists(r.path) && r.path != "/dev/null" ? modified(r.path) : 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(stampCommand, {r.path}), 1);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("folio-pack: " + r.named + ": " + r.says, 0), 0u) << said;
        if (before != 0) {
            EXPECT_EQ(modified(r.path), before);
        }
    }
}

}  // namespace
}  // namespace pack
