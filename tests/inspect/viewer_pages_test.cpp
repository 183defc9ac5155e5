// The viewer started again on one machine: each book at the path shows as a
// fresh start shows it, a book the viewer refuses is refused in the same
// words, and the next book after it starts as if nothing had come before.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/inspect/sample_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/inspect/viewer_pages.h"

namespace {

// Every page's screen, or why the viewer does not start.
struct Shown {
    std::vector<std::vector<uint8_t>> frames;
    std::string refusal;
};

Shown showAll(inspect::ViewerPages& viewer) {
    Shown shown;
    for (int n = 0; n < viewer.pageCount(); ++n) {
        shown.frames.push_back(viewer.show(n).rgb);
    }
    return shown;
}

Shown freshStart(const std::string& path) {
    try {
        inspect::ViewerPages viewer(path);
        return showAll(viewer);
    } catch (const std::runtime_error& e) {
        return Shown{{}, e.what()};
    }
}

std::vector<std::vector<uint8_t>> books() {
    book::Book clean = inspect_test::cleanBook();
    book::Book other = clean;
    other.pages.pop_back();
    other.pages[0].palette.fill(21);
    other.pages[0].hotspots.resize(1);
    std::vector<uint8_t> refused = book::serialize(clean);
    inspect_test::put16(refused, PAGE_COUNT_OFFSET, 0);  // no page: the viewer ends
    return {book::serialize(clean), refused, book::serialize(other), book::serialize(clean)};
}

TEST(ViewerPages, ARestartShowsTheBookNowAtThePathAsAFreshStartDoes) {
    // "data" is read where it lies; any other name through a copy of its own.
    for (const std::string name : {DATA_FILE_NAME, "book.bin"}) {
        SCOPED_TRACE(name);
        test_support::ScratchFolder dir("viewer-pages");
        const std::string path = dir.file(name);
        std::vector<Shown> expected;
        for (const std::vector<uint8_t>& bytes : books()) {
            inspect_test::writeBook(path, bytes);
            expected.push_back(freshStart(path));
        }
        ASSERT_FALSE(expected[1].refusal.empty());
        std::optional<inspect::ViewerPages> viewer;
        for (size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE("book " + std::to_string(k));
            inspect_test::writeBook(path, books()[k]);
            Shown shown;
            try {
                if (viewer) {
                    viewer->restart();
                } else {
                    viewer.emplace(path);
                }
                shown = showAll(*viewer);
            } catch (const std::runtime_error& e) {
                shown.refusal = e.what();
            }
            EXPECT_EQ(shown.refusal, expected[k].refusal);
            EXPECT_EQ(shown.frames.size(), expected[k].frames.size());
            EXPECT_TRUE(shown.frames == expected[k].frames);
        }
    }
}

}  // namespace
