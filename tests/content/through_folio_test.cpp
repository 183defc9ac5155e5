// Hostile books run for real through folio: its status, standard output,
// trace and snapshots of the screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "content/layout.h"
#include "folio_process.h"
#include "host/headless.h"
#include "host/options.h"
#include "host/script.h"
#include "host/session.h"
#include "test_books.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/png/png_image.h"
#include "trace_order.h"

namespace {

using test_books::shown;
using Colour = std::array<uint8_t, 3>;

constexpr Colour BLACK = {0, 0, 0};
// The colour of block k, 6-bit red, green, blue.
Colour colourOf(int32_t k) {
    return {static_cast<uint8_t>(10 + 17 * k % 50), static_cast<uint8_t>(60 - 9 * k % 50),
            static_cast<uint8_t>(5 + 23 * k % 55)};
}

constexpr test_books::Rect LINK = {100, 100, 300, 200};
constexpr int TOP_X = 520, TOP_Y = 40;         // away from text, buttons and pointer
constexpr int BOTTOM_X = 520, BOTTOM_Y = 400;  // in the picture's lower half

// Block k: every palette entry but 0 (black) is k's colour, every pixel
// index k + 1, and one invisible link to target.
book::Page colourPage(int32_t k, int16_t target) {
    book::Page page;
    Colour c = colourOf(k);
    for (int i = 1; i < 256; ++i) {
        page.palette[static_cast<size_t>(3 * i)] = c[2];  // stored blue, green, red
        page.palette[static_cast<size_t>(3 * i + 1)] = c[1];
        page.palette[static_cast<size_t>(3 * i + 2)] = c[0];
    }
    std::fill(page.picture.begin(), page.picture.end(), static_cast<uint8_t>(k + 1));
    book::HotspotEntry link;
    link.kind = 1;
    link.target = target;
    link.x1 = LINK.x1;
    link.y1 = LINK.y1;
    link.x2 = LINK.x2;
    link.y2 = LINK.y2;
    page.hotspots.push_back(link);
    return page;
}

// Solid glyphs: any text drawn would show.
book::Book colourBook(std::vector<book::Page> pages) {
    book::Book b;
    b.font.fill(0xFF);
    b.cursorImages.fill(0);
    b.pages = std::move(pages);
    return b;
}

void set16(std::vector<uint8_t>& f, size_t at, int32_t v) {
    f[at] = static_cast<uint8_t>(v & 0xFF);
    f[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void set32(std::vector<uint8_t>& f, size_t at, int32_t v) {
    for (int s = 0; s < 4; ++s) {
        f[at + static_cast<size_t>(s)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * s));
    }
}

std::vector<uint8_t> twoPages() {
    return book::serialize(colourBook({colourPage(0, 1), colourPage(1, 0)}));
}

// Where the blocks of twoPages() start.
size_t firstBlock() {
    return static_cast<size_t>(
        book::pageOffsets(colourBook({colourPage(0, 1), colourPage(1, 0)}))[0]);
}
size_t secondBlock() {
    return static_cast<size_t>(
        book::pageOffsets(colourBook({colourPage(0, 1), colourPage(1, 0)}))[1]);
}

struct Row {
    const char* name;
    std::function<std::vector<uint8_t>()> book;
    int clicks;  // on the link, one after another
    int status;
    const char* out;
    Colour top, bottom;  // the screen after the clicks
    // A refusal: the machine's heap, and the trace line after which the
    // viewer undoes the start-up.
    const char* memory = "64M";
    const char* refusedAfter = "DOS 3E";
    int dataOpens = 4;  // the time test, pointer images, font, shared resources
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

const char CORRUPTED[] = "\nProgram is corrupted. \n";

std::vector<uint8_t> withPageCount(int16_t count) {
    std::vector<uint8_t> f = twoPages();
    set16(f, PAGE_COUNT_OFFSET, count);
    return f;
}

const Row rows[] = {
    {"page_count_0", [] { return withPageCount(0); }, 0, 255, CORRUPTED, {}, {}},
    {"page_count_minus_1", [] { return withPageCount(-1); }, 0, 255, CORRUPTED, {}, {}},
    // Room for the pointer images and both frames, not for the font.
    {"no_memory_for_the_font", twoPages, 0, 255, "", {}, {}, "605K", "DOS 48", 2},
    {"page_count_25",
     [] {
         // 25 offsets over three blocks; page 0 links to 22, which is beyond
         // the 20 the table holds: the last page, 19, is block 1.
         std::vector<book::Page> pages = {colourPage(0, 22), colourPage(1, 0), colourPage(2, 0)};
         book::Book b = colourBook(pages);
         std::vector<uint8_t> three = book::serialize(b);
         std::vector<int32_t> at = book::pageOffsets(b);
         int32_t shift = 4 * (25 - 3);
         std::vector<uint8_t> f(three.begin(), three.begin() + PAGE_COUNT_OFFSET);
         f.resize(PAGE_OFFSETS_OFFSET + 4 * 25);
         set16(f, PAGE_COUNT_OFFSET, 25);
         for (int k = 0; k < 25; ++k) {
             set32(f, static_cast<size_t>(PAGE_OFFSETS_OFFSET + 4 * k),
                   at[static_cast<size_t>(k % 3)] + shift);
         }
         f.insert(f.end(), three.begin() + at[0], three.end());
         return f;
     },
     1, 0, "", colourOf(1), colourOf(1)},
    {"negative_target",
     [] {
         return book::serialize(colourBook({colourPage(0, 1), colourPage(1, -5)}));
     },
     2, 0, "", colourOf(0), colourOf(0)},
    {"text_length_below_0",
     [] {
         // Page 0 has no text bytes; its link is read right behind the length.
         std::vector<uint8_t> f = twoPages();
         set16(f, firstBlock() + TEXT_LENGTH_POSITION, -1);
         return f;
     },
     1, 0, "", colourOf(1), colourOf(1)},
    {"label_longer_than_79",
     [] {
         // Page 0: a button whose label is 200 bytes long, then the link.
         book::Page first = colourPage(0, 1);
         book::HotspotEntry longButton;
         longButton.kind = BUTTON_KIND;
         longButton.x1 = 8;
         longButton.y1 = 300;
         longButton.label.assign(MAX_LABEL, 'W');
         first.hotspots.insert(first.hotspots.begin(), longButton);
         book::Book b = colourBook({first, colourPage(1, 0)});
         std::vector<uint8_t> f = book::serialize(b);
         size_t entry = static_cast<size_t>(book::pageOffsets(b)[0]) + TEXT_POSITION + 2;
         f[entry + 12] = 200;
         f.insert(f.begin() + static_cast<long>(entry + 13 + MAX_LABEL), 200 - MAX_LABEL,
                  'W' ^ labelKey);
         set32(f, PAGE_OFFSETS_OFFSET + 4, book::pageOffsets(b)[1] + 200 - MAX_LABEL);
         return f;
     },
     1, 0, "", colourOf(1), colourOf(1)},
    {"page_offset_past_the_end",
     [] {
         std::vector<uint8_t> f = twoPages();
         set32(f, PAGE_OFFSETS_OFFSET + 4, static_cast<int32_t>(f.size()) + 1000);
         return f;
     },
     1, 0, "", BLACK, BLACK},
    {"page_offset_below_0",
     [] {
         std::vector<uint8_t> f = twoPages();
         set32(f, PAGE_OFFSETS_OFFSET + 4, -2);
         return f;
     },
     1, 0, "", BLACK, BLACK},
    {"book_ending_inside_a_picture",
     [] {
         std::vector<uint8_t> f = twoPages();
         f.resize(secondBlock() + PICTURE_POSITION + PICTURE_SIZE / 2);
         return f;
     },
     1, 0, "", colourOf(1), BLACK},
};

std::string clickScript(int clicks, const std::string& work) {
    std::string s = "wait 2\nsnapshot " + work + "/first.png\n";
    for (int i = 0; i < clicks; ++i) {
        s += "move " + std::to_string((LINK.x1 + LINK.x2) / 2) + " " +
             std::to_string((LINK.y1 + LINK.y2) / 2) + "\n";
        // Past the hold-off of the click before.
        s += "wait 2\npress\nwait 2\nrelease\nwait 20\n";
    }
    return s + "move 630 470\nwait 2\nsnapshot " + work + "/last.png\n";
}

Colour pixel(const png::Image& image, int x, int y) {
    size_t at = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

Colour onScreen(const Colour& c) {
    return {shown(c[0]), shown(c[1]), shown(c[2])};
}

class ThroughFolio : public ::testing::TestWithParam<Row> {};

TEST_P(ThroughFolio, StatusOutputAndScreen) {
    const Row& row = GetParam();
    test_support::ScratchFolder workScratch(std::string("content-") + row.name);
    std::string work = workScratch.string();
    std::string bookFolder = work + "/book";
    std::filesystem::create_directory(bookFolder);
    book::writeFile(bookFolder + "/data", row.book());
    std::ofstream(work + "/script") << clickScript(row.clicks, work);

    folio_process::Result result =
        folio_process::run({"--headless", "--clock", "virtual", "--memory", row.memory, "--script",
                            work + "/script", "--trace", work + "/trace", bookFolder},
                           work);
    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_EQ(result.out, row.out);
    std::vector<std::string> trace = folio_process::readLines(work + "/trace");
    using namespace trace_order;
    if (row.status != 0) {
        // Refused: the tick rate, then text mode.
        int closed = last(trace, row.refusedAfter);
        ASSERT_GE(closed, 0) << joined(trace);
        std::vector<std::string> rest = after(trace, closed, "DOS 40");
        EXPECT_TRUE(matchPrefixes(
            rest, {"OUT 0043 36", "OUT 0040 FF", "OUT 0040 FF", "INT 10 AX=0003", "DOS 4C FF"}))
            << joined(rest);
        EXPECT_EQ(count(trace, "DOS 25 1C"), 0);
        EXPECT_EQ(count(trace, "DOS 48"), 4) << "pointer images, two frames, font";
        EXPECT_EQ(count(trace, "DOS 3D"), row.dataOpens);
    } else {
        png::Image first = png::read(work + "/first.png");
        png::Image last = png::read(work + "/last.png");
        EXPECT_EQ(pixel(first, TOP_X, TOP_Y), onScreen(colourOf(0))) << "page 0 first";
        // Nothing drawn in the first text cells: no text.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(pixel(first, x, y), onScreen(colourOf(0))) << x << ", " << y;
            }
        }
        EXPECT_EQ(pixel(last, TOP_X, TOP_Y), onScreen(row.top));
        EXPECT_EQ(pixel(last, BOTTOM_X, BOTTOM_Y), onScreen(row.bottom));
        EXPECT_EQ(count(trace, "DOS 4C 00"), 1);
    }
    if (!HasFailure()) {
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ThroughFolio, ::testing::ValuesIn(rows),
                         [](const auto& rowInfo) { return std::string(rowInfo.param.name); });

// The book removed while the viewer shows page 0: the link is followed, but
// page 0 stays on the screen. In this process, so that the book can be
// removed between two parts of the script.
TEST(ThroughFolioWhileRunning, BookRemovedKeepsThePageShown) {
    test_support::ScratchFolder workScratch("content-removed");
    std::string work = workScratch.string();
    book::writeFile(work + "/data", twoPages());
    host::Options options;
    options.book = work;
    options.headless = true;
    options.clock = host::ClockChoice::virtual_;
    platform::Settings settings;
    settings.clock = platform::Clock::virtual_;
    settings.directory = work;
    settings.standardOutputFd = -1;
    auto shown = host::parseScript("wait 2\n", work);
    auto clicked = host::parseScript(clickScript(1, work), work);
    ASSERT_TRUE(std::holds_alternative<host::Script>(shown));
    ASSERT_TRUE(std::holds_alternative<host::Script>(clicked));

    host::blockTerminationSignals();
    host::Session session(options, settings, std::nullopt);
    session.startViewer();
    session.machine().waitUntilIdle();
    host::runScript(std::get<host::Script>(shown), session.machine());
    std::filesystem::remove(work + "/data");
    EXPECT_TRUE(host::runScript(std::get<host::Script>(clicked), session.machine()));
    session.requestEnd("the end of the script");
    EXPECT_EQ(session.finishRun(), 0);
    EXPECT_EQ(session.machine().standardOutput(), "");
    png::Image last = png::read(work + "/last.png");
    EXPECT_EQ(pixel(last, TOP_X, TOP_Y), onScreen(colourOf(0)));
    EXPECT_EQ(pixel(last, BOTTOM_X, BOTTOM_Y), onScreen(colourOf(0)));
    if (!HasFailure()) {
    }
}

}  // namespace
