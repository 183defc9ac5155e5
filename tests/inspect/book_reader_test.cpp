// The host-side reader against the writer, against a book built byte by byte
// and, on faulty books, against the viewer's own loaders on the virtual PC.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/frame_buffers.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "tests/inspect/book_compare.h"
#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/inspect/book_reader.h"

namespace {

using inspect_test::expectSameBook;

TEST(BookReader, ReadsWhatTheWriterWrote) {
    book::Book b = inspect_test::cleanBook();
    std::vector<uint8_t> bytes = book::serialize(b);
    inspect::BookFile file = inspect::readBook(bytes);
    EXPECT_TRUE(file.opens);
    EXPECT_TRUE(file.findings.empty());
    EXPECT_EQ(file.storedPageCount, 3);
    expectSameBook(file.book, b);
    std::vector<int32_t> offsets = book::pageOffsets(b);
    for (size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_EQ(file.pages[k].offset, offsets[k]);
        EXPECT_TRUE(file.pages[k].complete);
    }
    EXPECT_EQ(file.pages.back().end, static_cast<int32_t>(bytes.size()));
}

void expectSameRead(const inspect::BookFile& reused, const inspect::BookFile& fresh) {
    expectSameBook(reused.book, fresh.book);
    EXPECT_EQ(reused.fileSize, fresh.fileSize);
    EXPECT_EQ(reused.findings.size(), fresh.findings.size());
    ASSERT_EQ(reused.pages.size(), fresh.pages.size());
    for (size_t k = 0; k < fresh.pages.size(); ++k) {
        EXPECT_EQ(reused.pages[k].end, fresh.pages[k].end) << k;
        EXPECT_EQ(reused.pages[k].complete, fresh.pages[k].complete) << k;
    }
}

// A read into a BookFile that held another book gives what a fresh read
// gives: nothing of the earlier pages shows through, whichever holds more.
// Read with spare pages, the pages it does not take stay there: no page is
// freed from one book to the next.
TEST(BookReader, ReadsIntoAnEarlierBookAsIntoAFreshOne) {
    const book::Book clean = inspect_test::cleanBook();
    std::vector<uint8_t> full = book::serialize(clean);
    // The same pages cut short inside page 1, one with page 2 before the
    // file (a page the reader leaves at zero), and the first page alone.
    std::vector<uint8_t> cut(full.begin(), full.begin() + book::pageOffsets(clean)[1] + 700);
    std::vector<uint8_t> negative = full;
    inspect_test::put32(negative, PAGE_OFFSETS_OFFSET + 8, -5);
    book::Book first = clean;
    first.pages.resize(1);
    const std::vector<uint8_t> one = book::serialize(first);
    const std::vector<uint8_t>* books[] = {&full, &cut, &one,      &negative,
                                           &full, &one, &negative, &cut};
    inspect::BookFile reused;
    inspect::BookFile pooled;
    std::vector<book::Page> spare;
    for (const std::vector<uint8_t>* bytes : books) {
        SCOPED_TRACE(bytes == &one ? "one page" : "three pages");
        inspect::readBook(*bytes, reused);
        inspect::readBook(*bytes, pooled, spare);
        const inspect::BookFile fresh = inspect::readBook(*bytes);
        expectSameRead(reused, fresh);
        expectSameRead(pooled, fresh);
        EXPECT_EQ(pooled.book.pages.size() + spare.size(), 3u);
    }
}

TEST(BookReader, ReadsABookBuiltByteByByte) {
    inspect_test::ByteBuiltBook built = inspect_test::byteBuiltBook();
    inspect::BookFile file = inspect::readBook(built.bytes);
    EXPECT_TRUE(file.findings.empty());
    expectSameBook(file.book, built.expected);
    EXPECT_EQ(file.pages[0].storedTextLength, 30);
    EXPECT_EQ(file.pages[1].storedTextLength, NO_TEXT);
}

// The page model after the viewer's loaders have read page k, as a Book page.
book::Page viewerPage(int k) {
    loadPage(k);
    book::Page page;
    std::memcpy(page.palette.data(), &palette, PALETTE_SIZE);
    std::memcpy(page.shadeTables.data(), &shadeTables, SHADE_TABLES_SIZE);
    std::memcpy(page.picture.data(), backgroundBuffer->pixels, PICTURE_SIZE);
    if (pageText[0] != END_OF_TEXT) {
        const uint8_t* begin = pageText;
        const uint8_t* end = std::find(begin, begin + MAX_TEXT, END_OF_TEXT);
        page.text = std::vector<uint8_t>(begin, end);
    }
    for (int i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        book::HotspotEntry entry{h.kind, h.target, h.x1, h.y1, h.x2, h.y2, {}};
        if (h.kind == BUTTON_KIND) {
            entry.label.assign(h.label, h.label + h.labelLength);
        }
        page.hotspots.push_back(entry);
    }
    return page;
}

// What the reader takes from a page is what the viewer takes, also where the
// viewer corrects the file; text compared up to its first END_OF_TEXT, as the
// viewer keeps it.
TEST(BookReader, AgreesWithTheViewersLoadersOnFaultyBooks) {
    using Patch = std::function<void(const book::Book&, std::vector<uint8_t>&)>;
    struct Case {
        const char* name;
        Patch patch;
    };
    const Case cases[] = {
        {"clean", [](const book::Book&, std::vector<uint8_t>&) {}},
        {"text length 2002",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             inspect_test::put16(bytes, book::pageOffsets(b)[2] + TEXT_LENGTH_POSITION, 2002);
         }},
        {"negative text length",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             inspect_test::put16(bytes, book::pageOffsets(b)[1] + TEXT_LENGTH_POSITION, -3);
         }},
        {"hotspot count 12",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             inspect_test::put16(bytes, inspect_test::hotspotCountPosition(b, 0), 12);
         }},
        {"hotspot count -2",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             inspect_test::put16(bytes, inspect_test::hotspotCountPosition(b, 1), -2);
         }},
        {"label length 80",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             bytes.at(inspect_test::hotspotPosition(b, 1, 0) + HOTSPOT_FIELDS_SIZE) = 80;
         }},
        {"end marker in the text",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             bytes.at(book::pageOffsets(b)[0] + TEXT_POSITION + 5) = END_OF_TEXT ^ textKey;
         }},
        {"file cut inside the last picture",
         [](const book::Book& b, std::vector<uint8_t>& bytes) {
             bytes.resize(static_cast<size_t>(book::pageOffsets(b)[2]) + PICTURE_POSITION + 1001);
         }},
    };
    test_support::ScratchFolder folderScratch("agree");
    std::string folder = folderScratch.string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book::Book b = inspect_test::cleanBook();
        std::vector<uint8_t> bytes = book::serialize(b);
        c.patch(b, bytes);
        inspect_test::writeBook(folder + "/data", bytes);
        inspect::BookFile file = inspect::readBook(bytes);

        platform::Settings settings;
        settings.directory = folder;
        settings.standardOutputFd = -1;
        settings.clock = platform::Clock::virtual_;
        platform::Machine machine(settings);
        allocateFrameBuffers();
        loadCursorImages();
        loadFont();
        loadCommonResources();
        ASSERT_EQ(pageTable.lastPage + 1, static_cast<int>(file.book.pages.size()));
        EXPECT_EQ(
            std::memcmp(cursorImages->bytes, file.book.cursorImages.data(), CURSOR_IMAGES_SIZE), 0);
        EXPECT_EQ(std::memcmp(font->glyphs, file.book.font.data(), FONT_SIZE), 0);
        EXPECT_EQ(
            std::memcmp(buttonPieces.pieces, file.book.buttonPieces.data(), BUTTON_PIECES_SIZE), 0);
        for (int k = 0; k <= pageTable.lastPage; ++k) {
            SCOPED_TRACE("page " + std::to_string(k));
            book::Page expected = file.book.pages[static_cast<size_t>(k)];
            if (expected.text) {
                auto end = std::find(expected.text->begin(), expected.text->end(), END_OF_TEXT);
                expected.text->erase(end, expected.text->end());
                if (expected.text->empty()) {
                    expected.text.reset();
                }
            }
            inspect_test::expectSamePage(viewerPage(k), expected);
        }
    }
}

// A file far larger than any book is refused, not read whole.
TEST(BookReader, RefusesAFileLargerThanAnyBookUnread) {
    test_support::ScratchFolder folderScratch("large");
    std::string folder = folderScratch.string();
    std::string path = folder + "/large";
    std::filesystem::resize_file(
        [&] {
            std::ofstream(path, std::ios::binary).put('x');
            return path;
        }(),
        inspect::MAX_BOOK_FILE_BYTES + 1);  // sparse: no disk taken
    try {
        inspect::readBookFile(path);
        ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("too large for a book file"), std::string::npos)
            << e.what();
    }
    std::filesystem::remove(path);
}

}  // namespace
