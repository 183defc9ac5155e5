// The writer: what it refuses, and how it puts a book on disk.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "content_fixture.h"
#include "tools/book/book_writer.h"

namespace content_test {
namespace {

// The refusal cases spoil one thing in this valid book. Page 1 starts without text or hotspots, so
// a case that adds either to it knows exactly what is there.
book::Book smallBook() {
    book::Book b = patternResources();
    b.pages.push_back(patternPage(1, std::vector<uint8_t>{1, 2, 3}, {button(0, 10, 10, {4, 5})}));
    b.pages.push_back(patternPage(2, std::nullopt, {}));
    return b;
}

// One way to make a valid book unwritable: spoil changes the book in place, and message must then
// occur in the error's text.
struct Refusal {
    const char* name;
    std::function<void(book::Book&)> spoil;
    const char* message;  // a part of the error's text
};

TEST(BookWriter, RefusesWhatTheLayoutCannotHold) {
    const Refusal refusals[] = {
        {"no pages", [](book::Book& b) { b.pages.clear(); }, "at least one page"},
        {"21 pages", [](book::Book& b) { b.pages.resize(21, b.pages[1]); },
         "at most 20 pages, not 21"},
        {"short picture", [](book::Book& b) { b.pages[1].picture.pop_back(); },
         "page 1: the picture has 307199 pixels, not 307200"},
        {"long picture", [](book::Book& b) { b.pages[0].picture.push_back(0); },
         "page 0: the picture has 307201 pixels"},
        {"2,001 text bytes",
         [](book::Book& b) { b.pages[1].text = std::vector<uint8_t>(2001, 'a'); },
         "page 1: the text has 2001 bytes, more than 2000"},
        {"ten hotspots", [](book::Book& b) { b.pages[0].hotspots.resize(10); },
         "page 0: 10 hotspots, more than 9"},
        {"80-byte label",
         [](book::Book& b) {
             // The fault is put in the fourth entry, behind three with nothing wrong, so the
             // message has to name hotspot 3 and not merely the page.
             b.pages[1].hotspots.resize(4);
             b.pages[1].hotspots[3].label.assign(80, 'x');
         },
         "page 1, hotspot 3: the label has 80 bytes, more than 79"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // A fresh book for each case, so one case's damage does not reach the next.
        book::Book b = smallBook();
        r.spoil(b);
        // Both entry points must refuse the same books with the same words. The unary plus turns
        // each lambda into a plain function pointer; without it the two would have different types
        // and the braced list could not be looped over.
        for (auto call : {+[](const book::Book& x) { book::serialize(x); },
                          +[](const book::Book& x) { book::pageOffsets(x); }}) {
            try {
                call(b);
                // Reached only when the call did not throw.
                ADD_FAILURE() << "accepted";
            } catch (const book::WriteError& e) {
                EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
            }
        }
    }
}

TEST(BookWriter, AcceptsEveryLimitItself) {
    book::Book b = patternResources();
    std::vector<book::HotspotEntry> nine(9, button(0, 1, 1, std::vector<uint8_t>(79, 'L')));
    nine[8] = invisible(3, 0, 0, 0, 5, 5);
    nine[8].label.assign(200, 'z');  // an invisible hotspot's label is not written
    for (int p = 0; p < MAX_PAGES; ++p) {
        b.pages.push_back(patternPage(p, std::vector<uint8_t>(MAX_TEXT, 'T'), nine));
    }
    std::vector<uint8_t> bytes = book::serialize(b);
    std::vector<int32_t> offsets = book::pageOffsets(b);
    ASSERT_EQ(offsets.size(), 20u);
    // The 2 is the hotspot count. Eight buttons take 12 + 1 + 79 = 92 bytes each, 736 together,
    // and the invisible hotspot takes its 12 bytes of fields alone. Were its 200-byte label
    // written, the distances between the offsets below would not fit.
    int32_t block = TEXT_POSITION + MAX_TEXT + 2 + 8 * (12 + 1 + 79) + 12;
    EXPECT_EQ(offsets[0], PAGE_OFFSETS_OFFSET + 4 * 20);
    for (size_t k = 1; k < offsets.size(); ++k) {
        EXPECT_EQ(offsets[k] - offsets[k - 1], block);
    }
    // The last block ends the file, with nothing behind it.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(offsets.back() + block));
}

// Gives each test a folder of its own, in which the book is the only thing expected, so names()
// also shows a temporary file left behind.
class WrittenFile : public ::testing::Test {
  protected:
    std::string path() const { return (dir_.path() / "data").string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            all.push_back(e.path().filename().string());
        }
        return all;
    }
    std::vector<uint8_t> contents() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    TempDirectory dir_;
};

TEST_F(WrittenFile, ReplacesAnEarlierBookWholeAndStampsIt) {
    book::writeFile(path(), std::vector<uint8_t>(5000, 1));
    std::vector<uint8_t> second = book::serialize(smallBook());
    book::writeFile(path(), second);
    // The whole file is compared, so neither bytes of the 5,000 written before nor a partly
    // written book would pass.
    EXPECT_EQ(contents(), second);
    EXPECT_EQ(names(), std::vector<std::string>{"data"}) << "no temporary file is left behind";
    struct stat st {};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expectedDataTime);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(WrittenFile, AFailedWriteLeavesTheEarlierBookAsItWas) {
    std::vector<uint8_t> earlier(3000, 7);
    book::writeFile(path(), earlier);
    // A full disk, as far as this process is concerned.
    std::signal(SIGXFSZ, SIG_IGN);
    // Past this size a write raises SIGXFSZ, which would end the process if it were not ignored;
    // ignored, the write fails with an error instead. The earlier 3,000 bytes fit below 4,096 and
    // the new 100,000 do not. The limit stays in force for the process, and the tests after this
    // one write three bytes to a file.
    struct rlimit limit {
        4096, 4096
    };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    try {
        book::writeFile(path(), std::vector<uint8_t>(100000, 9));
        ADD_FAILURE() << "the write reported success";
    } catch (const book::WriteError& e) {
        EXPECT_NE(std::string(e.what()).find(path()), std::string::npos) << e.what();
    }
    // The old book must survive byte for byte, so the failure may not have touched the file under
    // its final name.
    EXPECT_EQ(contents(), earlier);
    EXPECT_EQ(names(), std::vector<std::string>{"data"});
}

TEST_F(WrittenFile, ReportsAPlaceThatCannotBeWritten) {
    std::string nowhere = (dir_.path() / "missing" / "data").string();
    EXPECT_THROW(book::writeFile(nowhere, {1, 2, 3}), book::WriteError);
    // The second kind of bad place: the parent folder exists, but the name is taken by a folder.
    // The write must throw, leave that folder standing and put nothing beside it.
    fs::create_directory(path());  // a folder where the book should go
    EXPECT_THROW(book::writeFile(path(), {1, 2, 3}), book::WriteError);
    EXPECT_TRUE(fs::is_directory(path()));
    EXPECT_EQ(names(), std::vector<std::string>{"data"});
}

TEST_F(WrittenFile, StampSetsOnlyTheLastWriteTime) {
    writeBytes(path(), {1, 2, 3});
    book::stamp(path());
    struct stat st {};
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expectedDataTime);
    EXPECT_EQ(contents(), (std::vector<uint8_t>{1, 2, 3}));
    // A file that is not there must give a WriteError that names it, not pass unnoticed.
    try {
        book::stamp((dir_.path() / "absent").string());
        ADD_FAILURE() << "stamped a missing file";
    } catch (const book::WriteError& e) {
        EXPECT_NE(std::string(e.what()).find("absent"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace content_test
