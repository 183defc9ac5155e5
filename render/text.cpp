#include "render/text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "content/page_model.h"
#include "render/shade_pass.h"

TextCursor textCursor;
FrameBuffer* glyphTarget = nullptr;
GlyphMasks glyphMasks;

namespace {

constexpr int32_t CELL_WIDTH = 8;
constexpr int32_t CELL_HEIGHT = GLYPH_HEIGHT;
constexpr int32_t GRID_COLUMNS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int32_t GRID_ROWS = SCREEN_HEIGHT / CELL_HEIGHT;
constexpr int32_t CELL_ROW_STRIDE = CELL_HEIGHT * SCREEN_WIDTH;  // 10,240

constexpr uint8_t LINE_BREAK = 13;
constexpr uint8_t IGNORED = 10;
constexpr uint8_t SPACE = 32;
constexpr uint8_t MARKER = 64;  // "@"

constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
// Letters of a book face fit in 12 rows: the 4 blank ones are not drawn.
constexpr int32_t SHORT_GLYPH_ROWS = 12;

// The mask of every glyph row's bits, made once: a font is turned into masks
// with one lookup a row.
const std::array<uint64_t, 256> ROW_MASKS = [] {
    std::array<uint64_t, 256> masks{};
    for (int32_t bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, CELL_WIDTH> pixels{};
        for (int32_t k = 0; k < CELL_WIDTH; ++k) {
            pixels[k] = (bits & (0x80 >> k)) != 0 ? 0xFF : 0x00;
        }
        std::memcpy(&masks[bits], pixels.data(), sizeof masks[bits]);
    }
    return masks;
}();

// Glyph cells are aligned to the grid, so a cell lies either wholly inside the
// frame or wholly outside it; outside ones are dropped. A negative column or
// row, taken as unsigned, lies past the grid: one test each way.
bool cellInFrame(TextCursor cell) {
    return static_cast<uint16_t>(cell.column) < GRID_COLUMNS &&
           static_cast<uint16_t>(cell.row) < GRID_ROWS;
}

uint8_t* cellOrigin(TextCursor cell) {
    int32_t offset = int32_t{cell.row} * CELL_ROW_STRIDE + int32_t{cell.column} * CELL_WIDTH;
    return glyphTarget->pixels + offset;
}

// The rows drawn of a glyph, or of two side by side, whose set bits lie in
// rows top to end - 1: a fixed count (0 when blank, 12 when the set rows fit
// in 12, else 16) keeps the drawing loop a straight run. The rows drawn
// beyond the set ones have clear masks and are written back as they were.
struct DrawnRows {
    int32_t first;
    int32_t count;
};
DrawnRows drawnRows(int32_t top, int32_t end) {
    if (end <= top) {
        return {0, 0};
    }
    if (end - top <= SHORT_GLYPH_ROWS) {
        return {top < GLYPH_HEIGHT - SHORT_GLYPH_ROWS ? top : GLYPH_HEIGHT - SHORT_GLYPH_ROWS,
                SHORT_GLYPH_ROWS};
    }
    return {0, GLYPH_HEIGHT};
}

// Rows of a glyph from line on, in colour: pixels under clear bits are
// written back with the value they held.
template <int32_t ROWS>
void paintRows(uint8_t* line, const uint64_t* masks, uint64_t ink) {
    for (int32_t r = 0; r < ROWS; ++r, line += SCREEN_WIDTH) {
        uint64_t pixels;
        std::memcpy(&pixels, line, sizeof pixels);
        pixels ^= (pixels ^ ink) & masks[r];
        std::memcpy(line, &pixels, sizeof pixels);
    }
}

// The same for two glyphs side by side: the 16 pixels of a row as one
// two-word block, which the compiler draws with one vector operation each.
template <int32_t ROWS>
void paintRowPairs(uint8_t* line, const uint64_t* leftMasks, const uint64_t* rightMasks,
                   uint64_t leftInk, uint64_t rightInk) {
    for (int32_t r = 0; r < ROWS; ++r, line += SCREEN_WIDTH) {
        uint64_t pixels[2];
        std::memcpy(pixels, line, sizeof pixels);
        pixels[0] ^= (pixels[0] ^ leftInk) & leftMasks[r];
        pixels[1] ^= (pixels[1] ^ rightInk) & rightMasks[r];
        std::memcpy(line, pixels, sizeof pixels);
    }
}

void paintSolid(uint8_t* cell, uint8_t g, uint8_t colour) {
    const DrawnRows rows = drawnRows(glyphMasks.topRow[g], glyphMasks.endRow[g]);
    uint8_t* line = cell + rows.first * SCREEN_WIDTH;
    const uint64_t* masks = glyphMasks.rows[g] + rows.first;
    const uint64_t ink = EVERY_BYTE * colour;
    switch (rows.count) {
        case SHORT_GLYPH_ROWS:
            paintRows<SHORT_GLYPH_ROWS>(line, masks, ink);
            break;
        case GLYPH_HEIGHT:
            paintRows<GLYPH_HEIGHT>(line, masks, ink);
            break;
        default:  // blank
            break;
    }
}

// Glyph left at cell and glyph right at the cell after it.
void paintSolidPair(uint8_t* cell, uint8_t left, uint8_t leftColour, uint8_t right,
                    uint8_t rightColour) {
    const DrawnRows rows = drawnRows(std::min(glyphMasks.topRow[left], glyphMasks.topRow[right]),
                                     std::max(glyphMasks.endRow[left], glyphMasks.endRow[right]));
    uint8_t* line = cell + rows.first * SCREEN_WIDTH;
    const uint64_t* leftMasks = glyphMasks.rows[left] + rows.first;
    const uint64_t* rightMasks = glyphMasks.rows[right] + rows.first;
    const uint64_t leftInk = EVERY_BYTE * leftColour;
    const uint64_t rightInk = EVERY_BYTE * rightColour;
    switch (rows.count) {
        case SHORT_GLYPH_ROWS:
            paintRowPairs<SHORT_GLYPH_ROWS>(line, leftMasks, rightMasks, leftInk, rightInk);
            break;
        case GLYPH_HEIGHT:
            paintRowPairs<GLYPH_HEIGHT>(line, leftMasks, rightMasks, leftInk, rightInk);
            break;
        default:  // both blank
            break;
    }
}

// The page text's glyphs are drawn two neighbours at a time: each one waits
// here until the next shows whether it has a neighbour in the frame.
struct WaitingGlyph {
    uint8_t* cell = nullptr;  // nullptr when none waits
    uint8_t glyph = 0;
    uint8_t colour = 0;

    void add(uint8_t* at, uint8_t g, uint8_t c) {
        if (cell != nullptr && cell + CELL_WIDTH == at) {
            paintSolidPair(cell, glyph, colour, g, c);
            cell = nullptr;
            return;
        }
        flush();
        cell = at;
        glyph = g;
        colour = c;
    }
    void flush() {
        if (cell != nullptr) {
            paintSolid(cell, glyph, colour);
            cell = nullptr;
        }
    }
};

// Glyph g at the text cursor, which moves on a cell whether or not the cell
// is in the frame.
void placeGlyphSolid(WaitingGlyph& waiting, uint8_t g, uint8_t colour) {
    if (cellInFrame(textCursor)) {
        waiting.add(cellOrigin(textCursor), g, colour);
    }
    textCursor.column = static_cast<int16_t>(textCursor.column + 1);
}

// A run of glyphs from the cursor on through one shade table, in one pass.
void shadeGlyphs(const uint8_t* glyphs, int32_t count, int32_t table) {
    composeShadeTables();
    ShadeRun run;
    run.frame = glyphTarget;
    run.firstCell = textCursor;
    run.glyphs = glyphs;
    run.glyphCount = count;
    run.glyphTable = table;
    shadeRun(run);
    textCursor.column = static_cast<int16_t>(textCursor.column + count);
}

}  // namespace

void buildGlyphMasks() {
    for (int32_t g = 0; g < GLYPH_COUNT; ++g) {
        int32_t top = GLYPH_HEIGHT;
        int32_t bottom = 0;
        for (int32_t r = 0; r < GLYPH_HEIGHT; ++r) {
            const uint8_t bits = font->glyphs[g][r];
            glyphMasks.rows[g][r] = ROW_MASKS[bits];
            if (bits != 0) {
                top = top < r ? top : r;
                bottom = r + 1;
            }
        }
        glyphMasks.topRow[g] = static_cast<uint8_t>(top);
        glyphMasks.endRow[g] = static_cast<uint8_t>(bottom);
    }
}

void drawGlyphSolid(uint8_t g, uint8_t colour) {
    WaitingGlyph alone;
    placeGlyphSolid(alone, g, colour);
    alone.flush();
}

void drawGlyphShaded(uint8_t g, int32_t table) {
    shadeGlyphs(&g, 1, table);
}

void drawLabel(const uint8_t* lengthPrefixed) {
    shadeGlyphs(lengthPrefixed + 1, lengthPrefixed[0], 0);
}

void drawPageText() {
    textCursor = TextCursor{0, 0};
    // The text's first glyphs, before any space or marker, are ordinary text.
    uint8_t colour = NORMAL_TEXT_COLOUR;
    WaitingGlyph waiting;
    // One choice a code: as a switch, which the fuzz build's comparison
    // tracing passes over at once (its cases are all small), where a chain
    // of tests is traced test by test.
    for (int32_t position = 0; position < MAX_TEXT; ++position) {
        const uint8_t b = pageText[position];
        switch (b) {
            case END_OF_TEXT:
                waiting.flush();
                return;
            case LINE_BREAK:
                textCursor.column = 0;
                textCursor.row = static_cast<int16_t>(textCursor.row + 1);
                break;
            case IGNORED:
                break;
            case MARKER:  // a space in the marked colour
                colour = MARKED_TEXT_COLOUR;
                placeGlyphSolid(waiting, SPACE, colour);
                break;
            case SPACE:
                colour = NORMAL_TEXT_COLOUR;
                placeGlyphSolid(waiting, b, colour);
                break;
            default:
                placeGlyphSolid(waiting, b, colour);
                break;
        }
    }
    waiting.flush();
}
