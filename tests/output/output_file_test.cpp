// Where an output may go and how it is written: nothing but a regular file or
// a new name is ever replaced, never an input, and never half.
#include "tools/output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "tests/support/scratch_folder.h"
#include "tools/output/output_batch.h"
#include "tools/output/system_calls.h"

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

// The same through a file opened in place, as a trace is written.
void streamText(const std::string& path, const std::string& text,
                const output::Options& options = {}) {
    int fd = output::openInPlace(path, options.inputs);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
}

// Both ways of writing an output, for the rules they share.
const struct Writer {
    const char* name;
    void (*write)(const std::string&, const std::string&, const output::Options&);
} WRITERS[] = {{"replaced whole", writeText}, {"opened in place", streamText}};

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

// A run killed between naming its file and the rename leaves a temporary that
// nobody holds: the next write beside it removes it. One that a live writer
// holds stays, and so does a file that only looks like one.
TEST_F(OutputFile, TheNextWriteRemovesWhatAKilledWriterLeft) {
    put(at(".folio-Abandon1"), "left by a killed run");
    put(at(".folio-Writing1"), "still being written");
    put(at(".folio-toolong12"), "not a name of ours");
    int held = open(at(".folio-Writing1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    writeText(at("book"), "new");
    EXPECT_FALSE(fs::exists(at(".folio-Abandon1")));
    EXPECT_EQ(contents(at(".folio-Writing1")), "still being written");
    EXPECT_TRUE(fs::exists(at(".folio-toolong12")));
    close(held);
    writeText(at("book"), "newer");
    EXPECT_FALSE(fs::exists(at(".folio-Writing1")));
    EXPECT_EQ(entries(), 2u);
}

// A command writing many files (unpack) looks through each folder once: what
// a killed writer leaves after that stays until a write outside it.
TEST_F(OutputFile, InABatchEachFolderIsLookedThroughAtItsFirstWrite) {
    fs::create_directory(at("pages"));
    put(at(".folio-Abandon1"), "left before");
    put(at("pages/.folio-Abandon2"), "left before");
    {
        output::Batch batch;
        writeText(at("manifest"), "1");
        EXPECT_FALSE(fs::exists(at(".folio-Abandon1")));
        put(at(".folio-Abandon3"), "left meanwhile");
        writeText(at("font"), "2");
        EXPECT_TRUE(fs::exists(at(".folio-Abandon3")));
        writeText(at("pages/p0"), "3");  // another folder: its first write
        EXPECT_FALSE(fs::exists(at("pages/.folio-Abandon2")));
        batch.finish();
    }
    writeText(at("manifest"), "4");
    EXPECT_FALSE(fs::exists(at(".folio-Abandon3")));
    EXPECT_EQ(entries(), 3u);  // manifest, font, pages
}

// In a batch each folder is found once, and every write there is checked as
// it is outside one: the same files land and the same errors are said. A
// folder that could not be found is looked for again.
TEST_F(OutputFile, InABatchWritesLandAndAreRefusedAsOutsideIt) {
    const auto run = [&](bool inBatch) {
        fs::remove_all(at("w"));
        fs::create_directories(at("w/pages"));
        fs::create_directories(at("w/folder"));
        put(at("w/book"), "the book");
        put(at("w/pages/kept"), "an earlier output");
        fs::create_symlink("../book", at("w/pages/link-to-book"));
        std::optional<output::Batch> batch;
        if (inBatch)
            batch.emplace();
        std::vector<std::string> said;
        for (const char* name : {"book.toml", "pages/p0", "pages/kept", "pages/p0",
                                 "pages/link-to-book", "folder", "later/p1", "pages/p1"}) {
            try {
                writeText(at("w/") + name, name, {{at("w/book")}});
                said.push_back(std::string(name) + " written");
            } catch (const output::Error& e) {
                said.push_back(e.what());
            }
            if (std::string(name) == "later/p1") {
                fs::create_directory(at("w/later"));
                writeText(at("w/later/p1"), "found now", {});
            }
        }
        if (batch)
            batch->finish();
        for (const char* name :
             {"book", "book.toml", "pages/p0", "pages/kept", "pages/p1", "later/p1"})
            said.push_back(contents(at("w/") + name));
        said.push_back(
            std::to_string(std::distance(fs::recursive_directory_iterator(at("w")), {})));
        return said;
    };
    const std::vector<std::string> outside = run(false);
    EXPECT_EQ(run(true), outside);
    EXPECT_EQ(outside.at(3), "pages/p0 written");
    EXPECT_NE(outside.at(4).find("it is the input"), std::string::npos) << outside.at(4);
    EXPECT_NE(outside.at(5).find("a folder"), std::string::npos) << outside.at(5);
    EXPECT_NE(outside.at(6).find("does not exist"), std::string::npos) << outside.at(6);
    EXPECT_EQ(outside.at(8), "the book");
    EXPECT_EQ(outside.at(11), "pages/kept");
    EXPECT_EQ(outside.at(12), "pages/p1");
    EXPECT_EQ(outside.at(13), "found now");
}

// The folder a batch found stays the one written into: a link on the way
// turned meanwhile towards the folder of an input moves no later write, and
// the input is never written. Outside a batch each write follows the link
// anew.
TEST_F(OutputFile, InABatchALinkSwappedBetweenWritesDoesNotMoveTheNext) {
    fs::create_directories(at("unpacked"));
    fs::create_directories(at("books"));
    put(at("books/p1"), "the book");
    fs::create_symlink("unpacked", at("out"));
    {
        output::Batch batch;
        writeText(at("out/p0"), "first", {{at("books/p1")}});
        fs::remove(at("out"));
        fs::create_symlink("books", at("out"));
        writeText(at("out/p1"), "second", {{at("books/p1")}});
        batch.finish();
    }
    EXPECT_EQ(contents(at("unpacked/p0")), "first");
    EXPECT_EQ(contents(at("unpacked/p1")), "second");
    EXPECT_EQ(contents(at("books/p1")), "the book");
    EXPECT_FALSE(fs::exists(at("books/p0")));
    writeText(at("out/p2"), "outside");
    EXPECT_EQ(contents(at("books/p2")), "outside");
}

// The folders' new names are made durable once, at finish(), which says when
// that fails: the command must not say its files are written. Outside a
// batch the file has its name already, and the failure is not said.
TEST_F(OutputFile, ABatchSaysWhenItsFoldersCannotBeSynced) {
    fs::create_directories(at("pages"));
    output::setFaultHook(
        [](output::SystemCall call) { return call == output::SystemCall::syncFolder ? EIO : 0; });
    EXPECT_NO_THROW(writeText(at("alone"), "alone"));
    std::string said;
    try {
        output::Batch batch;
        writeText(at("manifest"), "1");
        writeText(at("pages/p0"), "2");
        writeText(at("pages/p1"), "3", {{}, nullptr, false});
        batch.finish();
    } catch (const output::Error& e) {
        said = e.what();
    }
    output::setFaultHook(nullptr);
    EXPECT_NE(said.find("cannot write " + at("manifest") + " and the files beside it"),
              std::string::npos)
        << said;
    EXPECT_EQ(contents(at("pages/p0")), "2");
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
    for (const Writer& writer : WRITERS) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + " " + c.path);
            try {
                writer.write(c.path, "replaced", {});
                ADD_FAILURE() << "written";
            } catch (const output::Error& e) {
                EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            }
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
    for (const Writer& writer : WRITERS) {
        for (const std::string& path : {at("book"), at("link"), at("hard"), dir_ + "/./book"}) {
            SCOPED_TRACE(std::string(writer.name) + " " + path);
            EXPECT_THROW(writer.write(path, "picture", {{at("book")}}), output::Error);
            EXPECT_EQ(contents(at("book")), "the book");
        }
    }
    EXPECT_NO_THROW(output::checkTarget(at("other"), {at("book")}));
}

// Also a link to a link in another folder, named relative to its own.
TEST_F(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
    fs::create_directories(at("sub"));
    put(at("sub/target"), "old");
    fs::create_symlink("target", at("sub/inner"));
    fs::create_symlink("sub/inner", at("link"));
    EXPECT_EQ(output::checkTarget(at("link")), fs::canonical(at("sub/target")).string());
    for (const Writer& writer : WRITERS) {
        SCOPED_TRACE(writer.name);
        writer.write(at("link"), writer.name, {});
        EXPECT_TRUE(fs::is_symlink(at("link")));
        EXPECT_TRUE(fs::is_symlink(at("sub/inner")));
        EXPECT_EQ(contents(at("sub/target")), writer.name);
    }
}

// A file opened in place is emptied first, and a new one made.
TEST_F(OutputFile, AFileOpenedInPlaceStartsEmpty) {
    put(at("trace"), "a much longer trace of an earlier run\n");
    streamText(at("trace"), "short\n");
    streamText(at("new"), "new\n");
    EXPECT_EQ(contents(at("trace")), "short\n");
    EXPECT_EQ(contents(at("new")), "new\n");
}

// Up to the longest name a folder allows, whatever the temporary's name.
TEST_F(OutputFile, NamesOfEveryLengthAreWritten) {
    const long longest = pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 14);
    for (long length : {1L, longest - 14, longest - 1, longest}) {
        const std::string name(static_cast<size_t>(length), 'n');
        SCOPED_TRACE(length);
        writeText(at(name), "first");
        writeText(at(name), "second");
        EXPECT_EQ(contents(at(name)), "second");
        fs::remove(at(name));
    }
    EXPECT_EQ(entries(), 0u);  // no temporary left
}

// Every call that writing an output makes fails as the system fails it: the
// write says so, naming the output, and what was there keeps its bytes, with
// nothing left beside it. A call interrupted once, or a name taken once, is
// made again.
using output::SystemCall;
SystemCall failing;
int failingError = 0;
int timesLeft = 0;  // negative: every time

int failCall(SystemCall call) {
    if (call != failing || timesLeft == 0) {
        return 0;
    }
    if (timesLeft > 0) {
        --timesLeft;
    }
    return failingError;
}

// Where a call is made: in every write, only where the name holds a file
// (which the new one replaces by a rename), or only where it held nothing
// (which the new one is linked to straight).
enum class MadeIn { everyWrite, replacing, newName };

TEST_F(OutputFile, AFailingCallLeavesWhatWasThere) {
    static const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    const struct Case {
        SystemCall call;
        int error;
        int times;
        MadeIn madeIn;
        bool inPlace;
        const char* said;  // empty: written all the same
    } cases[] = {
        {SystemCall::openUnnamed, EACCES, -1, MadeIn::everyWrite, false,
         "cannot create a file beside"},
        {SystemCall::lock, EWOULDBLOCK, -1, MadeIn::replacing, false,
         "cannot create a file beside"},
        {SystemCall::setPermissions, EPERM, -1, MadeIn::replacing, false,
         "cannot set the permissions of"},
        {SystemCall::write, ENOSPC, -1, MadeIn::everyWrite, false, "cannot write"},
        {SystemCall::write, EINTR, 1, MadeIn::everyWrite, false, ""},
        {SystemCall::sync, EIO, -1, MadeIn::everyWrite, false, "cannot write"},
        {SystemCall::setTimes, EPERM, -1, MadeIn::everyWrite, false, "cannot set the time of"},
        {SystemCall::linkFree, ENOENT, -1, MadeIn::newName, false, "cannot write"},
        {SystemCall::linkFree, ENOSPC, -1, MadeIn::newName, false, "cannot write"},
        // The name taken meanwhile: the file is renamed over it instead.
        {SystemCall::linkFree, EEXIST, -1, MadeIn::newName, false, ""},
        {SystemCall::link, ENOENT, -1, MadeIn::replacing, false, "cannot write"},
        {SystemCall::link, EEXIST, 1, MadeIn::replacing, false, ""},
        // After the link to a new name, too: the name goes again.
        {SystemCall::close, EIO, -1, MadeIn::everyWrite, false, "cannot write"},
        {SystemCall::rename, EACCES, -1, MadeIn::replacing, false, "cannot replace"},
        {SystemCall::openInPlace, EACCES, -1, MadeIn::everyWrite, true, "cannot write"},
        {SystemCall::openInPlace, ELOOP, -1, MadeIn::everyWrite, true, "it kept changing"},
        {SystemCall::openInPlace, ENXIO, 1, MadeIn::everyWrite, true, ""},
        {SystemCall::statOpened, EIO, -1, MadeIn::everyWrite, true, "cannot write"},
        {SystemCall::truncate, EIO, -1, MadeIn::everyWrite, true, "cannot write"},
    };
    output::setFaultHook(failCall);
    for (const Case& c : cases) {
        for (const std::string name : {"kept", "new"}) {
            const bool made = c.madeIn == MadeIn::everyWrite ||
                              (c.madeIn == MadeIn::replacing) == (name == "kept");
            const std::string expected = made ? c.said : "";
            SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(c.call) << ", error "
                                            << c.error << ", " << name);
            put(at("kept"), "what was there");
            failing = c.call;
            failingError = c.error;
            timesLeft = c.times;
            std::string said;
            try {
                output::Options options;
                options.times = times;
                if (c.inPlace) {
                    close(output::openInPlace(at(name), {}));
                } else {
                    writeText(at(name), "new bytes", options);
                }
            } catch (const output::Error& e) {
                said = e.what();
            }
            if (expected.empty()) {
                EXPECT_EQ(said, "");
                EXPECT_EQ(contents(at(name)), c.inPlace ? "" : "new bytes");
            } else {
                EXPECT_NE(said.find(expected), std::string::npos) << said;
                EXPECT_NE(said.find(at(name)), std::string::npos) << said;
                EXPECT_EQ(contents(at("kept")), "what was there");
                EXPECT_FALSE(fs::exists(at("new")));
            }
            fs::remove(at("new"));
            EXPECT_EQ(entries(), 1u);  // no temporary left
        }
    }
    output::setFaultHook(nullptr);
}

// A name that holds nothing is given to the file straight, in a batch as
// outside one: no temporary name, no lock and no rename (each failing here).
// The file has the permissions the umask leaves and the times asked for.
TEST_F(OutputFile, ANewNameIsGivenToTheFileStraight) {
    output::setFaultHook([](SystemCall call) {
        return call == SystemCall::link || call == SystemCall::lock || call == SystemCall::rename
                   ? EIO
                   : 0;
    });
    const mode_t umaskBefore = umask(027);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {795175200, 0}};
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        std::optional<output::Batch> batch;
        if (inBatch) {
            batch.emplace();
        }
        writeText(at("new"), "new bytes", {{}, times});
        if (batch) {
            batch->finish();
        }
        EXPECT_EQ(contents(at("new")), "new bytes");
        struct stat status {};
        EXPECT_EQ(lstat(at("new").c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(status.st_mtime, 795175200);
        EXPECT_EQ(entries(), 1u);
        fs::remove(at("new"));
    }
    umask(umaskBefore);
    output::setFaultHook(nullptr);
}

// What takes the name between the check and the link stays there, since a
// link replaces nothing; the file then takes the name as it takes any other,
// checked again: a file is replaced, an input or a link is not.
std::string takenName;
std::string takenInput;
void (*takeName)();

TEST_F(OutputFile, ANameTakenJustBeforeTheLinkIsReplacedUnlessItIsAnInput) {
    put(at("input"), "the book");
    takenName = at("out");
    takenInput = at("input");
    output::setFaultHook([](SystemCall call) {
        if (call == SystemCall::linkFree) {
            takeName();
        }
        return 0;
    });
    const struct {
        const char* what;
        void (*take)();
        const char* said;  // empty: written
    } cases[] = {
        {"a file", [] { put(takenName, "another run's"); }, ""},
        {"a hard link to the input", [] { fs::create_hard_link(takenInput, takenName); },
         "it is the input"},
        {"a link to the input", [] { fs::create_symlink(takenInput, takenName); },
         "a link that changed while it was followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        takeName = c.take;
        std::string said;
        try {
            writeText(at("out"), "new bytes", {{at("input")}});
        } catch (const output::Error& e) {
            said = e.what();
        }
        if (*c.said == '\0') {
            EXPECT_EQ(said, "");
            EXPECT_EQ(contents(at("out")), "new bytes");
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_TRUE(fs::equivalent(at("out"), at("input")));
        }
        EXPECT_EQ(contents(at("input")), "the book");
        EXPECT_EQ(entries(), 2u);  // the input and the name: no temporary left
        fs::remove(at("out"));
    }
    output::setFaultHook(nullptr);
}

// A file system without unnamed files: the file has a name from the start,
// which goes again when the write fails.
TEST_F(OutputFile, WithoutUnnamedFilesTheTemporaryIsNamedAndRemoved) {
    output::setFaultHook([](SystemCall call) {
        if (call == SystemCall::openUnnamed) {
            return EOPNOTSUPP;
        }
        return call == failing ? failingError : 0;
    });
    failing = SystemCall::openUnnamed;
    writeText(at("out"), "whole");
    EXPECT_EQ(contents(at("out")), "whole");
    failing = SystemCall::write;
    failingError = ENOSPC;
    EXPECT_THROW(writeText(at("out"), "lost"), output::Error);
    EXPECT_EQ(contents(at("out")), "whole");
    EXPECT_EQ(entries(), 1u);
    output::setFaultHook(nullptr);
}

// The race a swapped link runs, at its worst moment: the output's name turned
// into a link to an input after the file was written and before it takes the
// name. The rename is refused, the input keeps its bytes, nothing is left.
std::string racedName;
std::string racedLink;

TEST_F(OutputFile, ANameTurnedIntoALinkJustBeforeTheRenameIsRefused) {
    put(at("input"), "the book");
    put(at("out"), "an earlier output");
    racedName = at("out");
    racedLink = at("input");
    output::setFaultHook([](SystemCall call) {
        if (call == SystemCall::close) {
            fs::remove(racedName);
            fs::create_symlink(racedLink, racedName);
        }
        return 0;
    });
    std::string said;
    try {
        writeText(at("out"), "new bytes", {{at("input")}});
    } catch (const output::Error& e) {
        said = e.what();
    }
    output::setFaultHook(nullptr);
    EXPECT_NE(said.find("a link that changed while it was followed"), std::string::npos) << said;
    EXPECT_EQ(contents(at("input")), "the book");
    EXPECT_TRUE(fs::is_symlink(at("out")));
    EXPECT_EQ(entries(), 2u);  // the input and the link: no temporary left
}

}  // namespace
