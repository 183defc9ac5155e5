// A book that folio-pack builds, read back by the viewer's own loaders on a
// virtual PC, field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "tests/pack/pack_fixture.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/default_resources.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/page_palette.h"

namespace pack {
namespace {

// The viewer's frame for the loaded picture, owned here instead of the heap.
FrameBuffer testBackground;

// Takes a small three-page book through build, file and viewer loaders for each test. The loaders
// fill globals, so the tests compare those with the source pixels and palette, or with book_ where
// the builder computed the data.
class BuiltBook : public testing::Test {
  protected:
    // Order matters: the pictures and font must exist before the manifest is built, the data file
    // before the loaders run, and backgroundBuffer must be set before a test calls loadPage.
    void SetUp() override {
        test::writeAsciiFont(dir_.path(), {U'\u00E9', U'\u2192'});
        for (int i = 0; i < 200; ++i)
            used_.push_back(static_cast<uint8_t>(i));
        pixels_ = test::indexedPixels(used_);
        palette_ = test::testPalette(200);
        png::writeIndexed(dir_.file("indexed.png"), SCREEN_WIDTH, SCREEN_HEIGHT, pixels_, palette_);
        png::writeRgb(dir_.file("busy.png"), SCREEN_WIDTH, SCREEN_HEIGHT, test::busyRgb(5));
        dir_.write("book.toml", R"([book]
font = "test.psfu"

[[page]]
id = "first"
picture = "indexed.png"
text = """
 A caf\u00e9 @marked
next \u2192 line"""
  [[page.area]]
  rect = [10, 20, 200, 100]
  to = "third"
  [[page.button]]
  label = "On \u2192"
  at = [40, 440]
  to = "second"

[[page]]
id = "second"
picture = "busy.png"
  [[page.button]]
  label = "Back"
  at = [100, 50]
  rect = [0, 0, 639, 479]
  to = "first"

[[page]]
id = "third"
picture = "busy.png"
text = ""
)");
        book_ = buildBook(readManifest(dir_.file("book.toml")), BuildOptions{});
        book::writeFile(dir_.file(DATA_FILE_NAME), book::serialize(book_));

        platform::Settings settings;
        settings.directory = dir_.path().string();
        settings.standardOutputFd = -1;
        settings.clock = platform::Clock::virtual_;
        machine_ = std::make_unique<platform::Machine>(settings);
        backgroundBuffer = &testBackground;
        loadCursorImages();
        loadFont();
        loadCommonResources();
    }

    // These globals outlive the fixture. Clearing them keeps one test's pointers from reaching the
    // next, and lets a non-null font mean that this test's SetUp loaded it.
    void TearDown() override {
        backgroundBuffer = nullptr;
        font = nullptr;
        cursorImages = nullptr;
        machine_.reset();
    }

    // Stops before the end marker. The bound on i ends the loop even if the marker is missing,
    // after MAX_TEXT + 1 bytes.
    std::vector<uint8_t> loadedText() const {
        std::vector<uint8_t> text;
        for (int i = 0; i <= MAX_TEXT && pageText[i] != END_OF_TEXT; ++i)
            text.push_back(pageText[i]);
        return text;
    }

    std::vector<uint8_t> loadedLabel(int i) const {
        return {hotspots[i].label, hotspots[i].label + hotspots[i].labelLength};
    }

    test::ScratchFolder dir_;
    std::vector<uint8_t> used_, pixels_;
    std::vector<png::Rgb> palette_;
    book::Book book_;
    std::unique_ptr<platform::Machine> machine_;
};

TEST_F(BuiltBook, SharedResourcesAreTheFontsGlyphsThePiecesAndThePointers) {
    ASSERT_NE(font, nullptr);
    ASSERT_NE(cursorImages, nullptr);
    // The number of the last page, not a count: three pages give 2.
    EXPECT_EQ(pageTable.lastPage, 2);
    auto glyph = [](uint8_t number) {
        std::array<uint8_t, GLYPH_HEIGHT> rows{};
        std::memcpy(rows.data(), font->glyphs[number], GLYPH_HEIGHT);
        return rows;
    };
    // The test font draws ASCII at its own glyph numbers, then é and the arrow.
    EXPECT_EQ(glyph('A'), test::testGlyph('A'));
    EXPECT_EQ(glyph('~'), test::testGlyph('~'));
    // The test font holds é as glyph 127, but the book must have it at its Latin-1 code, 0xE9. The
    // arrow is at 128 on both sides.
    EXPECT_EQ(glyph(0xE9), test::testGlyph(127));
    EXPECT_EQ(glyph(128), test::testGlyph(128));
    ButtonPieceBytes pieces = defaultButtonPieces();
    EXPECT_EQ(std::memcmp(buttonPieces.pieces, pieces.data(), BUTTON_PIECES_SIZE), 0);
    auto block = cursorBlock(defaultArrow(), defaultHand());
    EXPECT_EQ(std::memcmp(cursorImages->bytes, block.data(), CURSOR_IMAGES_SIZE), 0);
    // The tips sit where a click lands, in the pointer's fixed colours.
    EXPECT_EQ(cursorImages->bytes[0], POINTER_DARK);
    for (uint8_t b : cursorImages->bytes) {
        EXPECT_TRUE(b == 0 || b == POINTER_DARK || b == POINTER_LIGHT) << int(b);
    }
}

TEST_F(BuiltBook, AnIndexedPageComesBackWithItsPixelsColoursTextAndHotspots) {
    loadPage(0);
    EXPECT_EQ(std::memcmp(backgroundBuffer->pixels, pixels_.data(), PICTURE_SIZE), 0);
    for (uint8_t i : used_) {
        // Loaded entries run blue, green, red, each scaled by toDac; white is 63 in this range,
        // not 255.
        EXPECT_EQ(palette.entries[i][0], toDac(palette_[i].blue)) << int(i);
        EXPECT_EQ(palette.entries[i][1], toDac(palette_[i].green)) << int(i);
        EXPECT_EQ(palette.entries[i][2], toDac(palette_[i].red)) << int(i);
    }
    const uint8_t black[3] = {0, 0, 0}, white[3] = {63, 63, 63};
    EXPECT_EQ(std::memcmp(palette.entries[POINTER_DARK], black, 3), 0);
    EXPECT_EQ(std::memcmp(palette.entries[POINTER_LIGHT], white, 3), 0);
    // The expected tables come from the built book, so this checks that they survive the file and
    // the loader, not how they were computed.
    EXPECT_EQ(std::memcmp(shadeTables.tables, book_.pages[0].shadeTables.data(), SHADE_TABLES_SIZE),
              0);

    // The line break in the manifest comes back as the pair 13, 10, é as 0xE9 and the arrow as
    // 128.
    const std::vector<uint8_t> text = {' ', 'A', ' ', 'c', 'a', 'f', 0xE9, ' ', 64,  'm',
                                       'a', 'r', 'k', 'e', 'd', 13,  10,   'n', 'e', 'x',
                                       't', ' ', 128, ' ', 'l', 'i', 'n',  'e'};
    EXPECT_EQ(loadedText(), text);

    ASSERT_EQ(hotspotCount, 2);
    // In manifest order: the area first, then the button.
    EXPECT_NE(hotspots[0].kind, 0);
    // Targets are page numbers from 0, so "third" is 2.
    EXPECT_EQ(hotspots[0].target, 2);
    EXPECT_EQ(hotspots[0].x1, 10);
    EXPECT_EQ(hotspots[0].y1, 20);
    EXPECT_EQ(hotspots[0].x2, 200);
    EXPECT_EQ(hotspots[0].y2, 100);
    EXPECT_EQ(hotspots[1].kind, 0);
    EXPECT_EQ(hotspots[1].target, 1);
    EXPECT_EQ(loadedLabel(1), (std::vector<uint8_t>{'O', 'n', ' ', 128}));
    // The click rectangle is the drawn button: 8 pixels per piece, 16 high.
    EXPECT_EQ(hotspots[1].x1, 40);
    EXPECT_EQ(hotspots[1].y1, 440);
    // The label has four glyphs and the button six pieces, so the right edge is 40 + 48 = 88.
    EXPECT_EQ(hotspots[1].x2, 40 + 8 * 6);
    EXPECT_EQ(hotspots[1].y2, 456);
    EXPECT_EQ(hoverRects.x2[1], 88);
}

TEST_F(BuiltBook, TrueColourPagesComeBackQuantizedWithoutTextWhereThereIsNone) {
    // Page 1 has no text key and page 2 an empty one; both must load as an end marker alone.
    for (int k : {1, 2}) {
        SCOPED_TRACE(k);
        loadPage(k);
        EXPECT_EQ(pageText[0], END_OF_TEXT);
        // Quantizing changes the pixels, so the reference is the built page, not the PNG.
        EXPECT_EQ(
            std::memcmp(backgroundBuffer->pixels, book_.pages[k].picture.data(), PICTURE_SIZE), 0);
        EXPECT_EQ(std::memcmp(palette.entries, book_.pages[k].palette.data(), PALETTE_SIZE), 0);
        for (int p = 0; p < PICTURE_SIZE; ++p) {
            ASSERT_FALSE(isReservedEntry(backgroundBuffer->pixels[p])) << p;
        }
    }
    // The loop left page 2 loaded, so page 1 must be loaded again before its hotspots are read.
    loadPage(1);
    ASSERT_EQ(hotspotCount, 1);
    EXPECT_EQ(hotspots[0].kind, 0);
    EXPECT_EQ(hotspots[0].target, 0);
    EXPECT_EQ(loadedLabel(0), (std::vector<uint8_t>{'B', 'a', 'c', 'k'}));
    // The manifest's rect replaces the area of the drawn button: at [100, 50] that would start at
    // x 100 and end at y 66.
    EXPECT_EQ(hotspots[0].x1, 0);
    EXPECT_EQ(hotspots[0].y2, 479);
}

}  // namespace
}  // namespace pack
