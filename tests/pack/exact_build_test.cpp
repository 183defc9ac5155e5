// Building with the exact keys (docs/manifest.md): pictures, pointer images,
// glyphs and shade tables taken as they stand, and the stored kind of areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/default_resources.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/build/page_palette.h"

namespace pack {
namespace {

// Spreads 6 bits over 8 by repeating the top two at the bottom, so 0 stays 0, 32 becomes 130 and
// 63 becomes 255. Shifting right by 2 gives the first value back, so a build that keeps 6 bits can
// return exactly what entryRgb6() gave.
uint8_t widened(uint8_t v6) {
    return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}

// The 6-bit red, green and blue of entry i of the test picture.
std::array<uint8_t, 3> entryRgb6(int i) {
    // Entry 100 gives 36, 52 and 12. Entries 64 apart have the same colour, so a build that merged
    // equal colours would change the indexes and fail the picture comparison.
    return {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i * 5 % 64),
            static_cast<uint8_t>(i * 11 % 64)};
}

class ExactBuild : public testing::Test {
  protected:
    // Writes inputs whose bytes follow simple formulas and keeps the plain arrays in members, so
    // the tests can compare the built book with them byte by byte.
    void SetUp() override {
        // 512 glyphs: ASCII in place, the others where no build would put them.
        std::vector<test::FontEntry> table;
        for (char32_t c = 32; c <= 126; ++c)
            table.push_back({static_cast<uint32_t>(c), {c}});
        // Each entry is a glyph number and its characters. Glyph 300 lies past what a book holds,
        // for the error test. The four arrows sit on the numbers the warning test expects; 64 is
        // also the glyph of "@", so there two characters share one glyph.
        table.push_back({130, {U'\u00E9'}});
        table.push_back({300, {U'\u2603'}});
        table.push_back({13, {U'\u2190'}});
        table.push_back({10, {U'\u2191'}});
        table.push_back({64, {U'\u2193'}});
        table.push_back({END_OF_TEXT, {U'\u2192'}});
        test::writeFont(dir_.file("full.psfu"), test::PsfForm::psf2, 512, table, false);

        std::vector<uint8_t> every(256);
        for (int i = 0; i < 256; ++i)
            every[i] = static_cast<uint8_t>(i);
        pixels_ = test::indexedPixels(every);  // 228 to 231 included
        std::vector<png::Rgb> palette;
        for (int i = 0; i < 256; ++i) {
            auto [r, g, b] = entryRgb6(i);
            palette.push_back({widened(r), widened(g), widened(b)});
        }
        png::writeIndexed(dir_.file("exact.png"), SCREEN_WIDTH, SCREEN_HEIGHT, pixels_, palette);

        // 7 has no factor in common with 256, so the bytes go through all values before they
        // repeat, and a shifted or swapped row would show.
        for (int p = 0; p < CURSOR_IMAGE_WIDTH * CURSOR_IMAGE_HEIGHT; ++p)
            cursor_.push_back(static_cast<uint8_t>(p * 7 % 256));
        png::writeIndexed(dir_.file("cursor.png"), CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT, cursor_,
                          test::testPalette(256));

        // Each of the four tables starts 50 higher than the one before, so tables in the wrong
        // order would differ: entry 0 is 0, 50, 100 and 150.
        for (int t = 0; t < 4; ++t) {
            for (int v = 0; v < 256; ++v)
                shades_.push_back(static_cast<uint8_t>((v * 3 + t * 50) % 256));
        }
        png::writeIndexed(dir_.file("shades.png"), 256, 4, shades_, test::testPalette(256));
    }

    book::Book build(const std::string& book, const std::string& page, BuildOptions options = {}) {
        dir_.write("book.toml", "[book]\nfont = \"full.psfu\"\n" + book +
                                    "\n[[page]]\nid = \"a\"\npicture = \"exact.png\"\n" + page);
        return buildBook(readManifest(dir_.file("book.toml")), options);
    }

    test::ScratchFolder dir_;
    std::vector<uint8_t> pixels_, cursor_, shades_;
};

TEST_F(ExactBuild, TakesEveryEntryIndexGlyphAndPointerByteAsItStands) {
    book::Book b = build("exact = true\ncursor = \"cursor.png\"",
                         "shade_tables = \"shades.png\"\n"
                         "text = \"caf\u00e9 @x\"\n"
                         "  [[page.button]]\n  label = \"\u00e9@\"\n  at = [0, 0]\n  to = \"a\"\n"
                         "  [[page.area]]\n  rect = [0, 0, 9, 9]\n  to = \"a\"\n  kind = -4\n"
                         "  [[page.area]]\n  rect = [0, 0, 9, 9]\n  to = \"a\"\n");
    ASSERT_EQ(b.pages.size(), 1u);
    const book::Page& page = b.pages[0];
    EXPECT_TRUE(page.picture == pixels_);
    // The book keeps each entry as blue, green, red, the reverse of the order in entryRgb6(), and
    // in 6 bits, so the widening has to be undone.
    for (int i = 0; i < 256; ++i) {
        auto [r, g, bl] = entryRgb6(i);
        EXPECT_EQ(page.palette[i * 3 + 0], bl) << "entry " << i;
        EXPECT_EQ(page.palette[i * 3 + 1], g) << "entry " << i;
        EXPECT_EQ(page.palette[i * 3 + 2], r) << "entry " << i;
    }
    EXPECT_TRUE(std::equal(shades_.begin(), shades_.end(), page.shadeTables.begin()));
    EXPECT_TRUE(std::equal(cursor_.begin(), cursor_.end(), b.cursorImages.begin()));
    // The manifest sets `cursor` but not `hand`, so the second image must be the built-in one even
    // in an exact build.
    CursorImage hand = defaultHand();
    EXPECT_TRUE(std::equal(hand.begin(), hand.end(), b.cursorImages.begin() + HAND_IMAGE_OFFSET));
    // The font file has 512 glyphs and the book takes the first GLYPH_COUNT. Each is compared
    // under its own number, so a build that reordered glyphs by character would fail.
    for (uint32_t g = 0; g < GLYPH_COUNT; ++g) {
        auto rows = test::testGlyph(g);
        EXPECT_EQ(std::memcmp(&b.font[g * GLYPH_HEIGHT], rows.data(), GLYPH_HEIGHT), 0)
            << "glyph " << g;
    }
    // The font's own numbers: é is its glyph 130, not Latin-1's 233.
    EXPECT_EQ(*page.text, (std::vector<uint8_t>{'c', 'a', 'f', 130, ' ', 64, 'x'}));
    ASSERT_EQ(page.hotspots.size(), 3u);
    EXPECT_EQ(page.hotspots[0].label, (std::vector<uint8_t>{130, '@'}));
    // The first area sets its kind and the second leaves it out, which must give 1.
    EXPECT_EQ(page.hotspots[1].kind, -4);
    EXPECT_EQ(page.hotspots[2].kind, 1);
}

// Shade tables and kinds are taken in an ordinary build as well; its
// pictures are made as ever.
TEST_F(ExactBuild, ShadeTablesAndKindsNeedNoExact) {
    // The empty first argument leaves `exact` unset. A kind of 300 doesn't fit in one byte, so a
    // narrowed value would show.
    book::Book b = build("",
                         "shade_tables = \"shades.png\"\n"
                         "  [[page.area]]\n  rect = [0, 0, 9, 9]\n  to = \"a\"\n  kind = 300\n");
    const book::Page& page = b.pages[0];
    EXPECT_TRUE(std::equal(shades_.begin(), shades_.end(), page.shadeTables.begin()));
    EXPECT_EQ(page.hotspots.at(0).kind, 300);
    // exact.png uses all 256 indexes, so an ordinary build that copied them as they stand would be
    // caught here by the reserved ones.
    for (uint8_t v : page.picture)
        ASSERT_FALSE(isReservedEntry(v)) << int{v};
}

TEST_F(ExactBuild, ACharacterPastTheBooksGlyphsIsAnError) {
    // The font does have this character, so the message must speak of the glyph's number and not
    // of a missing character.
    try {
        build("exact = true", "text = \"snow \u2603\"\n");
        ADD_FAILURE() << "built";
    } catch (const BuildError& e) {
        // Three lines of [book], three of the page before its text.
        EXPECT_EQ(std::string(e.what()).rfind(dir_.file("book.toml") + ":7: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("glyph 300"), std::string::npos) << e.what();
    }
}

// A character on a number the viewer reads as a steering byte builds, and
// says what the viewer will make of it.
TEST_F(ExactBuild, ACharacterOnASteeringNumberWarnsOfIt) {
    struct Case {
        const char* character;
        const char* says;
    };
    // A null `says` means that no warning may come. "@" and the down arrow share glyph 64, yet
    // just the arrow is to be warned of, so the check can't go by glyph number alone.
    const Case cases[] = {{"\u2190", "glyph 13"},
                          {"\u2191", "glyph 10"},
                          {"\u2193", "glyph 64"},
                          {"\u2192", "glyph 249"},
                          {"@", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        std::vector<std::string> warnings;
        BuildOptions options;
        options.warn = [&](const std::string& w) { warnings.push_back(w); };
        build("exact = true", std::string("text = \"\"\"\nfine\nsee ") + c.character + "\"\"\"\n",
              options);
        if (!c.says) {
            // GoogleTest evaluates what follows << just when the check fails, so warnings[0] isn't
            // touched while the list is empty.
            EXPECT_TRUE(warnings.empty()) << warnings[0];
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind(dir_.file("book.toml") + ":9: ", 0), 0u) << warnings[0];
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
    }
}

}  // namespace
}  // namespace pack
