// Manifest text through a PSF font's Unicode table into glyph numbers.
#include "tools/pack/build/text_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/psf_font.h"

namespace pack {
namespace {

using test::FontEntry;
using test::PsfForm;

// Encodes UTF-8 text against PSF fonts and checks two results that must agree: the bytes that
// encodeText and encodeLabel return, and the drawings that bookFont() holds under those bytes.
// Fonts come from the fixture's writers or from DEFAULT_FONT and pass through readPsfFont before a
// TextEncoder takes them. An encoder hands out numbers as it meets new characters and keeps them
// between calls, so a slot is looked at only after its character was encoded, and tests of limits
// depend on which encoder they share. Refused text arrives as a TextError with a line counted from
// 0, a refused font file as a BuildError.
std::array<uint8_t, GLYPH_HEIGHT> slot(const TextEncoder& encoder, uint8_t number) {
    std::array<uint8_t, GLYPH_HEIGHT> rows{};
    // The font is one flat array with a byte for each row, so drawing n begins at n *
    // GLYPH_HEIGHT. The product is computed as int, so a number such as 255 does not wrap at eight
    // bits.
    std::memcpy(rows.data(), &encoder.bookFont()[number * GLYPH_HEIGHT], GLYPH_HEIGHT);
    return rows;
}

// The glyph count also places the dash of the table below, which sits in the last glyph of the
// font.
struct FontForm {
    PsfForm form;
    bool gzip;
    uint32_t glyphs;
};

class EveryFontForm : public testing::TestWithParam<FontForm> {};

// The glyphs sit at numbers unlike the characters' own, so only the Unicode
// table can put them right.
TEST_P(EveryFontForm, CharactersBecomeGlyphNumbersThroughTheUnicodeTable) {
    test::ScratchFolder dir;
    std::string path = dir.file("font.psf");
    // Glyph 3 serves two characters, which must still get two separate bytes. The last entry can
    // lie beyond 255, at 299 or 511, where a glyph's place in the font no longer fits a byte of
    // text.
    const std::vector<FontEntry> table = {
        {40, {U'A'}}, {41, {U'b'}},
        {42, {U'@'}}, {3, {U'\u00E9', U'\u00C9'}},
        {7, {U'→'}},  {GetParam().glyphs - 1, {U'—'}},
    };
    test::writeFont(path, GetParam().form, GetParam().glyphs, table, GetParam().gzip);
    PsfFont font = readPsfFont(path);
    ASSERT_EQ(font.glyphs.size(), GetParam().glyphs);

    TextEncoder encoder(font, path);
    // ASCII and Latin-1 characters keep their code as their byte, while the arrow and the dash get
    // 128 and 129 in the order they first appear. Both "\r\n" and a bare "\n" come out as 13, 10.
    EXPECT_EQ(encoder.encodeText("A é→\r\nÉ @b—\n"),
              (std::vector<uint8_t>{'A', ' ', 0xE9, 128, 13, 10, 0xC9, ' ', 64, 'b', 129, 13, 10}));
    EXPECT_EQ(encoder.encodeLabel("b@A"), (std::vector<uint8_t>{'b', '@', 'A'}));

    EXPECT_EQ(slot(encoder, 'A'), test::testGlyph(40));
    EXPECT_EQ(slot(encoder, 'b'), test::testGlyph(41));
    EXPECT_EQ(slot(encoder, '@'), test::testGlyph(42));  // a label's "@" is drawn
    EXPECT_EQ(slot(encoder, 0xE9), test::testGlyph(3));
    EXPECT_EQ(slot(encoder, 0xC9), test::testGlyph(3));
    EXPECT_EQ(slot(encoder, 128), test::testGlyph(7));
    EXPECT_EQ(slot(encoder, 129), test::testGlyph(GetParam().glyphs - 1));

    try {
        // The unknown character stands in the second row, so the expected line is 1.
        encoder.encodeText("Ab\nAbc");
        FAIL() << "c is not in the font";
    } catch (const TextError& e) {
        EXPECT_EQ(e.line, 1);
        EXPECT_NE(std::string(e.what()).find("U+0063 'c' is not in the font"), std::string::npos)
            << e.what();
    }
}

// Each form runs once plain and once gzipped. A PSF1 file can hold only 256 or 512 glyphs, so the
// odd count of 300 goes to PSF2.
INSTANTIATE_TEST_SUITE_P(
    Psf, EveryFontForm,
    testing::Values(FontForm{PsfForm::psf1, false, 256}, FontForm{PsfForm::psf1, true, 512},
                    FontForm{PsfForm::psf2, false, 300}, FontForm{PsfForm::psf2, true, 256}),
    [](const testing::TestParamInfo<FontForm>& form) {
        // Test names must differ within the suite; the first value becomes "psf1_plain_256".
        return std::string(form.param.form == PsfForm::psf1 ? "psf1" : "psf2") +
               (form.param.gzip ? "_gzip_" : "_plain_") + std::to_string(form.param.glyphs);
    });

TEST(TextEncoder, TheDefaultFontReadsAndDrawsEveryPrintableAsciiCharacter) {
    PsfFont font = readPsfFont(DEFAULT_FONT);
    TextEncoder encoder(font, DEFAULT_FONT);
    // The range starts after the space, a character with no bits to find.
    for (char c = '!'; c <= '~'; ++c) {
        std::vector<uint8_t> bytes = encoder.encodeLabel(std::string(1, c));
        // The check must be fatal, because bytes[0] is read next and would be out of bounds on an
        // empty result.
        ASSERT_EQ(bytes, std::vector<uint8_t>{static_cast<uint8_t>(c)});
        auto rows = slot(encoder, bytes[0]);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](uint8_t r) { return r != 0; }))
            << "no bits for " << c;
    }
}

TEST(TextEncoder, TextMustKeepToTheGridAndThePageLimit) {
    test::ScratchFolder dir;
    PsfFont font = readPsfFont(test::writeAsciiFont(dir.path()));
    struct Case {
        std::string text;
        int badLine;  // -1: fits
        const char* says;
    };
    std::string row80(80, 'x');
    std::string rows30, rows31;
    for (int r = 0; r < 30; ++r)
        rows30 += "x\n";
    rows31 = rows30 + "x";
    // A newline is one byte here but two once encoded, so a row of 66 characters costs 68. After
    // 29 such rows, 29 more characters make 1972 + 29 = 2001; the case without the last one has
    // 2000 and fits.
    std::string long2001;
    for (int r = 0; r < 29; ++r)
        long2001 += std::string(66, 'x') + "\n";  // 29 * 68 = 1972 bytes
    long2001 += std::string(29, 'x');
    const Case cases[] = {
        {row80, -1, ""},
        {row80 + "\n" + row80 + "x", 1, "columns"},
        {rows30, -1, ""},
        {rows30 + "\n\n", -1, ""},  // empty rows below the grid draw nothing
        {rows31, 30, "rows"},
        {long2001.substr(0, long2001.size() - 1), -1, ""},
        {long2001, 29, "2001 bytes"},
    };
    for (const Case& c : cases) {
        // A fresh encoder for each case keeps numbers given out by one text from affecting the
        // next.
        TextEncoder encoder(font, "test");
        SCOPED_TRACE(c.text.substr(0, 20) + "... " + std::to_string(c.text.size()) + " bytes");
        if (c.badLine < 0) {
            EXPECT_NO_THROW(encoder.encodeText(c.text));
            continue;
        }
        try {
            encoder.encodeText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const TextError& e) {
            EXPECT_EQ(e.line, c.badLine);
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// A tab is spaces to the next multiple of 8 columns, counted from the line's
// start; it counts against the grid like the spaces it becomes.
TEST(TextEncoder, TabsGoToTheNextMultipleOfEightColumns) {
    test::ScratchFolder dir;
    PsfFont font = readPsfFont(test::writeAsciiFont(dir.path()));
    TextEncoder encoder(font, "test");
    // The parentheses matter: braces would make a vector of two elements, n and the space, instead
    // of n spaces.
    auto spaces = [](int n) { return std::vector<uint8_t>(static_cast<size_t>(n), ' '); };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    EXPECT_EQ(encoder.encodeText("a\tb"), join({{'a'}, spaces(7), {'b'}}));
    EXPECT_EQ(encoder.encodeText("\t"), spaces(8));
    // Seven characters leave one column to fill, but eight already stand on a multiple, so the tab
    // moves on a whole eight to column 16. The second row also shows that counting starts again
    // after a newline.
    EXPECT_EQ(encoder.encodeText("1234567\tx\n12345678\tx"),
              join({{'1', '2', '3', '4', '5', '6', '7', ' ', 'x', 13, 10},
                    {'1', '2', '3', '4', '5', '6', '7', '8'},
                    spaces(8),
                    {'x'}}));
    // Ten tabs fill the 80 columns exactly; one more character is past them.
    EXPECT_EQ(encoder.encodeText(std::string(10, '\t')).size(), 80u);
    EXPECT_THROW(encoder.encodeText(std::string(10, '\t') + "x"), TextError);
}

TEST(TextEncoder, LabelsAreOneLineOfAtMostMaxLabelCharacters) {
    test::ScratchFolder dir;
    PsfFont font = readPsfFont(test::writeAsciiFont(dir.path()));
    TextEncoder encoder(font, "test");
    EXPECT_EQ(encoder.encodeLabel(std::string(MAX_LABEL, 'a')).size(),
              static_cast<size_t>(MAX_LABEL));
    EXPECT_THROW(encoder.encodeLabel(std::string(MAX_LABEL + 1, 'a')), TextError);
    EXPECT_THROW(encoder.encodeLabel("two\nlines"), TextError);
    // 0xC3 opens a two-byte UTF-8 sequence that the string ends without finishing.
    EXPECT_THROW(encoder.encodeLabel("bad \xC3"), TextError);
}

TEST(TextEncoder, NumbersForOtherCharactersRunOutAfterTheFreeOnes) {
    test::ScratchFolder dir;
    std::vector<char32_t> extra;
    // Eighty characters are more than the free numbers, so the loop below must meet a refusal.
    for (char32_t c = 0x400; c < 0x400 + 80; ++c)
        extra.push_back(c);  // Cyrillic
    PsfFont font = readPsfFont(test::writeAsciiFont(dir.path(), extra));
    TextEncoder encoder(font, "test");
    std::set<uint8_t> numbers;
    size_t taken = 0;
    for (char32_t c : extra) {
        // Two-byte UTF-8, which covers U+0080 to U+07FF: U+0410 becomes 0xD0 0x90.
        std::string utf8 = {static_cast<char>(0xC0 | (c >> 6)),
                            static_cast<char>(0x80 | (c & 0x3F))};
        try {
            numbers.insert(encoder.encodeLabel(utf8).at(0));
            ++taken;
        } catch (const TextError& e) {
            EXPECT_NE(std::string(e.what()).find("too many characters"), std::string::npos);
            break;
        }
    }
    // 128..159, 127, 0..31 without 10 and 13: none of them a steering byte
    // or a number ASCII or Latin-1 keeps.
    EXPECT_EQ(taken, 32u + 1 + 30);
    // A set drops duplicates, so equal sizes prove that no two characters share a number. With 63
    // numbers free, the 64th character, U+043F, is the one refused.
    EXPECT_EQ(numbers.size(), taken);
    for (uint8_t n : {10, 13, 32, 64, 65, 160, 249})
        EXPECT_EQ(numbers.count(n), 0u) << int(n);
}

TEST(PsfFont, FilesThatAreNotEightBySixteenFontsAreRefused) {
    test::ScratchFolder dir;
    dir.write("text.psf", "not a font at all");
    // The explicit length keeps the zero byte, which would otherwise end the string. The last
    // header byte is the height, 14, and all 256 glyphs are present, so only the height is at
    // fault.
    dir.write("tall.psf", std::string("\x36\x04\x00\x0E", 4) + std::string(256 * 14, '\0'));
    // The height is right, but 256 glyphs of 16 bytes need 4096 bytes and only 100 follow.
    dir.write("short.psf", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0'));
    struct Case {
        const char* file;
        const char* says;
    };
    for (const Case& c : {Case{"missing.psf", "cannot open"}, Case{"text.psf", "not a PSF font"},
                          Case{"tall.psf", "8 x 14"}, Case{"short.psf", "ends before"}}) {
        try {
            readPsfFont(dir.file(c.file));
            ADD_FAILURE() << c.file << " accepted";
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace pack
