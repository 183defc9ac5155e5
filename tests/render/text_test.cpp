/*
 * Draws single glyphs, length-prefixed labels and whole page texts into the fixture's frame and
 * compares the result with a picture built independently in the test. Two fixtures prepare
 * different fonts: one in which sixteen glyphs cover every row byte, and one whose glyphs can be
 * read back from the drawn pixels. Glyph and label tests place the shared text cursor first, draw,
 * then check both the pixels and where the cursor ended. The page tests put bytes and an end mark
 * into the shared page text and let the drawing walk them. In both fixtures the glyph masks are
 * rebuilt after the font is written and before anything is drawn.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "composition_fixture.h"
#include "content/page_model.h"
#include "render/text.h"

using namespace std::string_literals;
using composition_test::CompositionTest;
using composition_test::shadeOf;

namespace {

// Cells are 8 by 16 pixels, so 80 x 30 of them cover the 640 x 480 picture exactly.
constexpr int32_t COLUMNS = 80;
constexpr int32_t ROWS = 30;

// Paints glyph g of the font into an expected frame at a cell, each pixel
// under a set bit turned into ink(old pixel); cells outside the frame vanish.
template <typename Ink>
void paintGlyph(FrameBuffer& expected, int32_t column, int32_t row, uint8_t g, Ink ink) {
    for (int32_t r = 0; r < 16; ++r) {
        for (int32_t k = 0; k < 8; ++k) {
            int32_t x = column * 8 + k;
            int32_t y = row * 16 + r;
            // Bit 7 is the leftmost pixel of a row: a row byte of 0x81 sets k = 0 and k = 7.
            bool set = (font->glyphs[g][r] >> (7 - k)) & 1;
            // Bounds are tested per pixel in 32-bit arithmetic, so even a cell at column -32768
            // gives a plain negative x and is skipped, never wrapped onto another line.
            if (set && x >= 0 && x < 640 && y >= 0 && y < 480) {
                uint8_t& pixel = expected.pixels[y * 640 + x];
                pixel = ink(pixel);
            }
        }
    }
}

class GlyphTest : public CompositionTest {
  protected:
    void SetUp() override {
        CompositionTest::SetUp();
        // Glyphs 0 to 15 hold every row byte 0 to 255 once between them.
        for (int32_t g = 0; g < 256; ++g) {
            // The byte is g * 16 + r cut to eight bits, so the font repeats every sixteen glyphs:
            // glyph 200 has the rows of glyph 8, 0x80 to 0x8F.
            for (int32_t r = 0; r < 16; ++r) {
                font->glyphs[g][r] = static_cast<uint8_t>(g * 16 + r);
            }
        }
        buildGlyphMasks();
    }
};

TEST_F(GlyphTest, SolidGlyphsPaintEverySetBitAndOnlyThose) {
    // 230 does not occur in the picture, whose values stay below 64; 7 is itself a possible
    // picture value.
    for (uint8_t colour : {uint8_t{230}, uint8_t{7}}) {
        // A fresh frame for each pass. Without it the second colour would be drawn over the pixels
        // left by the first.
        SetUp();
        auto expected = snapshot();
        textCursor = {3, 2};
        for (int32_t g = 0; g < 16; ++g) {
            drawGlyphSolid(static_cast<uint8_t>(g), colour);
            paintGlyph(*expected, 3 + g, 2, static_cast<uint8_t>(g),
                       [&](uint8_t) { return colour; });
        }
        SCOPED_TRACE(int{colour});
        expectFrame(*expected);
        // Sixteen glyphs from column 3 fill cells 3 to 18 and leave the cursor at 19, on the same
        // row.
        EXPECT_EQ(textCursor.column, 19);
        EXPECT_EQ(textCursor.row, 2);
    }
}

TEST_F(GlyphTest, ShadedGlyphsRemapTheOldPixelThroughTheChosenTable) {
    for (int32_t table = 0; table < 4; ++table) {
        SetUp();
        auto expected = snapshot();
        textCursor = {60, 29};
        for (int32_t g = 0; g < 16; ++g) {
            drawGlyphShaded(static_cast<uint8_t>(g), table);
            // The expected pixel depends on what was there before, so each cell must be remapped
            // exactly once; a second pass through the table would give another value.
            paintGlyph(*expected, 60 + g, 29, static_cast<uint8_t>(g),
                       [&](uint8_t old) { return shadeOf(table, old); });
        }
        SCOPED_TRACE(table);
        expectFrame(*expected);
        EXPECT_EQ(textCursor.column, 76);
        EXPECT_EQ(textCursor.row, 29);
    }
}

TEST_F(GlyphTest, LabelsDrawTheirCountOfGlyphsThroughTableZero) {
    // The first byte is the count and the glyphs follow: {3, 7, 0, 200} draws glyphs 7, 0 and 200.
    // The label {0} draws nothing and must leave the cursor alone.
    const std::vector<std::vector<uint8_t>> labels = {{0}, {3, 7, 0, 200}, {2, 255, 1}};
    for (const auto& label : labels) {
        SetUp();
        auto expected = snapshot();
        // Starting one column left of the grid drops the first glyph, yet it still takes its
        // place: the second one lands in column 0.
        textCursor = {-1, 5};
        drawLabel(label.data());
        for (size_t i = 1; i < label.size(); ++i) {
            paintGlyph(*expected, -1 + static_cast<int32_t>(i) - 1, 5, label[i],
                       [](uint8_t old) { return shadeOf(0, old); });
        }
        SCOPED_TRACE(int{label[0]});
        expectFrame(*expected);
        EXPECT_EQ(textCursor.column, -1 + label[0]);
        EXPECT_EQ(textCursor.row, 5);
    }
}

TEST_F(GlyphTest, CellsOutsideTheGridAreDroppedButMoveTheCursor) {
    struct Cell {
        int16_t column, row;
    };
    // Twelve cells outside the grid, then two of its corners that must be drawn. Column 80 matters
    // because x = 640 is, in a row-by-row buffer, the first pixel of the next line, so a missing
    // check would show at the left edge. Column 32766 is the largest whose successor still fits in
    // an int16_t.
    const Cell cells[] = {{-1, 0},          {0, -1},        {80, 0},  {0, 30},     {-1, -1},
                          {80, 29},         {79, 30},       {-5, 10}, {3000, 100}, {2000, 2000},
                          {-32768, -32768}, {32766, 32767}, {0, 0},   {79, 29}};
    for (const Cell& cell : cells) {
        SetUp();
        auto expected = snapshot();
        textCursor = {cell.column, cell.row};
        drawGlyphSolid(15, 230);
        paintGlyph(*expected, cell.column, cell.row, 15, [](uint8_t) { return uint8_t{230}; });
        // The first glyph moved the cursor on, so it is put back to shade the same cell. In a
        // visible cell the set pixels then go from 230 to shadeOf(3, 230), which is 178.
        textCursor = {cell.column, cell.row};
        drawGlyphShaded(15, 3);
        paintGlyph(*expected, cell.column, cell.row, 15,
                   [](uint8_t old) { return shadeOf(3, old); });
        SCOPED_TRACE(testing::Message() << "cell " << cell.column << ", " << cell.row);
        expectFrame(*expected);
        EXPECT_EQ(textCursor.column, cell.column + 1);
        EXPECT_EQ(textCursor.row, cell.row);
    }
}

// A font in which a drawn cell tells its glyph and colour: the top-left pixel
// is always set, and the second row holds the glyph number's bits.
class PageTextTest : public CompositionTest {
  protected:
    void SetUp() override {
        CompositionTest::SetUp();
        for (int32_t g = 0; g < 256; ++g) {
            font->glyphs[g][0] = 0x80;
            font->glyphs[g][1] = static_cast<uint8_t>(g);
        }
        buildGlyphMasks();
    }

    // An oversized text fails the assertion and leaves only this helper, not the test that called
    // it. At full length the end mark goes to index MAX_TEXT, one past the last text byte.
    void setText(const std::string& text) {
        ASSERT_LE(text.size(), size_t{MAX_TEXT});
        std::memcpy(pageText, text.data(), text.size());
        pageText[text.size()] = END_OF_TEXT;
    }

    // The two strings run in parallel, one character per cell, so they have equal length.
    struct Row {
        std::string glyphs;   // '.' for a cell left as the picture
        std::string colours;  // 'n' normal, 'm' marked
        bool operator==(const Row&) const = default;
        friend void PrintTo(const Row& row, std::ostream* os) {
            *os << testing::PrintToString(row.glyphs) << " in " << row.colours;
        }
    };

    // The grid as drawn, empty cells at the end of rows and empty rows at the
    // end left off.
    std::vector<Row> readGrid() {
        std::vector<Row> grid(ROWS);
        for (int32_t row = 0; row < ROWS; ++row) {
            for (int32_t column = 0; column < COLUMNS; ++column) {
                uint8_t ink = at(column * 8, row * 16);
                // Picture values are below 64 and cannot be taken for a text colour, so the
                // top-left pixel alone tells whether a cell was drawn.
                if (ink != NORMAL_TEXT_COLOUR && ink != MARKED_TEXT_COLOUR) {
                    grid[row].glyphs += '.';
                    grid[row].colours += '.';
                    continue;
                }
                uint8_t g = 0;
                for (int32_t k = 0; k < 8; ++k) {
                    // Collects the second pixel row from the left, highest bit first: 'a' is 0x61,
                    // so pixels 1, 2 and 7 carry the ink.
                    g = static_cast<uint8_t>(g << 1 | (at(column * 8 + k, row * 16 + 1) == ink));
                }
                grid[row].glyphs += static_cast<char>(g);
                grid[row].colours += ink == NORMAL_TEXT_COLOUR ? 'n' : 'm';
            }
            // Tests the colours, because a drawn glyph 0x2E also reads back as '.' and must not be
            // trimmed.
            while (!grid[row].glyphs.empty() && grid[row].colours.back() == '.') {
                grid[row].glyphs.pop_back();
                grid[row].colours.pop_back();
            }
        }
        while (!grid.empty() && grid.back().glyphs.empty()) {
            grid.pop_back();
        }
        return grid;
    }
};

TEST_F(PageTextTest, TextIsLaidOutInCellsOfTheTwoColours) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> rows;
        TextCursor end;
    };
    // Byte 13 starts a new row and byte 10 does nothing. '@' is drawn as a space and switches to
    // the marked colour; the next space switches back and is itself normal. A line break keeps the
    // colour. The text with the end in the middle is split into two literals because \xF9cd would
    // be read as one long escape, and the text of steering-free bytes needs the s suffix to keep
    // its leading zero byte.
    const Case cases[] = {
        {"plain and a marked word",
         " plain @gold plain",
         {{" plain  gold plain", "nnnnnnnmmmmmnnnnnn"}},
         {18, 0}},
        {"line breaks",
         "ab\r\ncd\n\ref\ngh\r\rij",
         {{"ab", "nn"}, {"cd", "nn"}, {"efgh", "nnnn"}, {"", ""}, {"ij", "nn"}},
         {2, 4}},
        {"a marked run across a line break",
         "x @gold\r\nnext word",
         {{"x  gold", "nnmmmmm"}, {"next word", "mmmmnnnnn"}},
         {9, 1}},
        {"two markers", "a@@b c", {{"a  b c", "nmmmnn"}}, {6, 0}},
        {"an end in the middle",
         "ab\xF9"
         "cd",
         {{"ab", "nn"}},
         {2, 0}},
        {"bytes that steer nothing are glyphs",
         "\x00\x01\x09\x0B\x0C\x0E\x1F\x80\xF8\xFA\xFF"s,
         {{"\x00\x01\x09\x0B\x0C\x0E\x1F\x80\xF8\xFA\xFF"s, "nnnnnnnnnnn"}},
         {11, 0}},
        {"no text", "", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SetUp();
        setText(c.text);
        // A stray position, to show that the page starts at column 0, row 0 whatever the cursor
        // held; even the empty text must end at {0, 0}.
        textCursor = {5, 7};
        drawPageText();
        std::vector<Row> expected;
        for (const auto& [glyphs, colours] : c.rows) {
            expected.push_back({glyphs, colours});
        }
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readGrid(), expected);
        EXPECT_EQ(textCursor.column, c.end.column);
        EXPECT_EQ(textCursor.row, c.end.row);
    }
}

TEST_F(PageTextTest, TheWalkEndsAfterTwoThousandPositionsOfAnyKind) {
    // 24 rows of 78 glyphs, 10 and 13; a row of 78 glyphs and 13 (1,999
    // positions so far); then the last position, and one that is never taken.
    std::string text;
    std::vector<Row> expected;
    for (int32_t row = 0; row < 24; ++row) {
        text += std::string(78, 'a') + "\n\r";
        expected.push_back({std::string(78, 'a'), std::string(78, 'n')});
    }
    text += std::string(78, 'c') + "\r";
    expected.push_back({std::string(78, 'c'), std::string(78, 'n')});
    text += "b";
    expected.push_back({"b", "n"});
    ASSERT_EQ(text.size(), size_t{MAX_TEXT});
    setText(text);
    // Overwrites the end mark, so only the count of positions can stop the walk. One step too many
    // would draw a 'z' after the 'b'.
    pageText[MAX_TEXT] = 'z';

    drawPageText();
    EXPECT_EQ(readGrid(), expected);
    EXPECT_EQ(textCursor.column, 1);
    EXPECT_EQ(textCursor.row, 25);
}

TEST_F(PageTextTest, TextPastTheGridIsDroppedAndNothingLeavesTheFrame) {
    // A row of 100 glyphs, then 34 more rows: only the grid's 80 x 30 cells
    // are drawn.
    std::string text = std::string(100, 'x');
    std::vector<Row> expected = {{std::string(80, 'x'), std::string(80, 'n')}};
    for (int32_t row = 1; row < 35; ++row) {
        text += "\r" + std::string(50, 'y');
        // Rows 30 to 34 are in the text but below the grid, so nothing is expected of them.
        if (row < ROWS) {
            expected.push_back({std::string(50, 'y'), std::string(50, 'n')});
        }
    }
    setText(text);
    drawPageText();
    EXPECT_EQ(readGrid(), expected);
    expectTailUntouched();
}

}  // namespace

// Page text is drawn two neighbouring glyphs at a time: neighbours whose set
// rows lie in different places (top, bottom, middle, all, none), of either
// colour, side by side in every order, must still paint each set bit alone.
TEST_F(GlyphTest, NeighboursWithSetRowsAnywhereDrawAsAlone) {
    struct Shape {
        uint8_t glyph;
        int32_t top;  // set rows top .. end - 1
        int32_t end;
    };
    const Shape shapes[] = {{'a', 0, 3},  {'b', 13, 16}, {'c', 2, 14}, {'d', 4, 16},
                            {'e', 0, 16}, {'f', 5, 9},   {'g', 0, 0},  {'h', 0, 13}};
    for (const Shape& s : shapes) {
        for (int32_t r = 0; r < 16; ++r) {
            // 0x81 sets both outer pixels of each set row, so neighbouring glyphs touch at their
            // shared edge. The shifted glyph number varies the middle: 'a' has 0xE1 in row 0 and
            // 0xC3 in row 1.
            font->glyphs[s.glyph][r] =
                r >= s.top && r < s.end ? static_cast<uint8_t>(0x81 | (s.glyph << r % 5)) : 0;
        }
    }
    buildGlyphMasks();
    // Every ordered pair once, as words and runs of both colours, one row of
    // text past the grid's right edge and an odd start on the next.
    std::string text;
    for (const Shape& a : shapes) {
        for (const Shape& b : shapes) {
            text += static_cast<char>(a.glyph);
            text += static_cast<char>(b.glyph);
        }
        // The '@' after the 'c' group puts the whole 'd' group in the marked colour, until the
        // space that follows it.
        text += a.glyph == 'c' ? "@" : " ";
    }
    const std::string firstRow = text;
    // The third row takes the first from index 7 and places it at column 2, a shift of five, so
    // glyphs that stood in even columns now stand in odd ones.
    text.append("\r").append(firstRow, 0, 70).append("\r x").append(firstRow, 7, 41);
    ASSERT_LE(text.size(), size_t{MAX_TEXT});
    std::memcpy(pageText, text.data(), text.size());
    pageText[text.size()] = END_OF_TEXT;

    auto expected = snapshot();
    int32_t column = 0;
    int32_t row = 0;
    uint8_t colour = NORMAL_TEXT_COLOUR;
    for (char ch : text) {
        auto g = static_cast<uint8_t>(ch);
        if (g == 13) {
            column = 0;
            ++row;
            continue;
        }
        // The space is not blank in this font: it has the rows 0x00 to 0x0F, so the colour it is
        // drawn in shows.
        if (g == ' ') {
            colour = NORMAL_TEXT_COLOUR;
        } else if (g == '@') {
            colour = MARKED_TEXT_COLOUR;
            g = ' ';
        }
        // Columns past 79 still count, although nothing is painted there.
        if (column < 80) {
            paintGlyph(*expected, column, row, g, [&](uint8_t) { return colour; });
        }
        ++column;
    }
    drawPageText();
    expectFrame(*expected);
}
