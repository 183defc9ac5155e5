#include "render/shade_pass.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "content/page_model.h"

namespace {

constexpr int32_t PIECE_WIDTH = 8;
constexpr int32_t PIECE_HEIGHT = 16;
constexpr int32_t CELL_WIDTH = 8;
constexpr int32_t CELL_HEIGHT = GLYPH_HEIGHT;
constexpr int32_t GRID_COLUMNS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int32_t GRID_ROWS = SCREEN_HEIGHT / CELL_HEIGHT;

// A pixel's code names the table it goes through: bits 0-1 its piece value's
// table (0: none), bit 2 then table 0, as under a label glyph's set bit.
constexpr uint8_t THEN_TABLE_0 = 4;
constexpr int32_t CODES = 8;
constexpr uint8_t LAST_PIECE_TABLE = 3;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;

// What code c makes of pixel value v, at [v][c]: the codes of one value side
// by side, so that a lookup is one address from the two bytes. Composed by
// composeShadeTables at the start of every drawing operation that reads
// them, so they carry nothing from one operation to the next (and need no
// clearing with the viewer's state); read by shadeRun.
uint8_t composedTables[256][CODES];
// Each piece's codes, a row of eight in a word, in memory order. Composed
// with the tables.
uint64_t pieceCodeRows[BUTTON_PIECE_COUNT][PIECE_HEIGHT];

// Eight pixels through the tables of their codes. Each pixel's table entry,
// value * CODES + code, is made in a 16-bit lane of a word, the even pixels
// in one and the odd in another, and the results are gathered into a word
// written once: byte by byte, every pixel's store would stand between the
// loads of the next.
constexpr uint64_t EVEN_BYTES = 0x00FF00FF00FF00FFu;
constexpr int32_t CODE_BITS = 3;  // CODES == 1 << CODE_BITS
uint64_t shadeEight(uint64_t pixels, uint64_t codes) {
    const uint8_t* table = &composedTables[0][0];
    const uint64_t even = ((pixels & EVEN_BYTES) << CODE_BITS) | (codes & EVEN_BYTES);
    const uint64_t odd = (((pixels >> 8) & EVEN_BYTES) << CODE_BITS) | ((codes >> 8) & EVEN_BYTES);
    uint64_t shaded = 0;
    for (int32_t lane = 0; lane < 64; lane += 16) {
        shaded |= uint64_t{table[(even >> lane) & 0xFFFF]} << lane;
        shaded |= uint64_t{table[(odd >> lane) & 0xFFFF]} << (lane + 8);
    }
    return shaded;
}

// Every pixel of the span through the table of its code: one lookup and no
// choice per pixel, since piece values are picture noise to a branch
// predictor. Sixteen at a time, then eight, then one by one at a clipped end.
void shadeSpan(uint8_t* pixels, const uint8_t* codes, int32_t count) {
    int32_t k = 0;
    for (; k + 16 <= count; k += 16) {
        uint64_t words[2], codeWords[2];
        std::memcpy(words, pixels + k, sizeof words);
        std::memcpy(codeWords, codes + k, sizeof codeWords);
        words[0] = shadeEight(words[0], codeWords[0]);
        words[1] = shadeEight(words[1], codeWords[1]);
        std::memcpy(pixels + k, words, sizeof words);
    }
    for (; k + 8 <= count; k += 8) {
        uint64_t word, codeWord;
        std::memcpy(&word, pixels + k, sizeof word);
        std::memcpy(&codeWord, codes + k, sizeof codeWord);
        word = shadeEight(word, codeWord);
        std::memcpy(pixels + k, &word, sizeof word);
    }
    for (; k < count; ++k) {
        pixels[k] = composedTables[pixels[k]][codes[k]];
    }
}

void orWord(uint8_t* at, uint64_t bits) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    word |= bits;
    std::memcpy(at, &word, sizeof word);
}

// The first and one past the last of count 8-pixel items from origin on
// that overlap [left, right).
struct Overlap {
    int32_t first;
    int32_t end;
};
Overlap overlapping(int64_t origin, int32_t count, int64_t left, int64_t right) {
    const int64_t fromLeft = left - origin;
    const int64_t toRight = right - origin;
    const int64_t first = fromLeft > 0 ? fromLeft / 8 : 0;
    const int64_t end = toRight > 0 ? std::min<int64_t>(count, (toRight + 7) / 8) : 0;
    return {static_cast<int32_t>(first), static_cast<int32_t>(std::max(first, end))};
}

}  // namespace

void composeShadeTables() {
    const auto& t = shadeTables.tables;
    for (int32_t v = 0; v < 256; ++v) {
        uint8_t* codes = composedTables[v];
        codes[0] = static_cast<uint8_t>(v);
        for (int32_t c = 1; c <= LAST_PIECE_TABLE; ++c) {
            codes[c] = t[c][v];
        }
        for (int32_t c = THEN_TABLE_0; c < CODES; ++c) {
            codes[c] = t[0][codes[c - THEN_TABLE_0]];
        }
    }
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        uint8_t codes[BUTTON_PIECE_SIZE];
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            const uint8_t value = buttonPieces.pieces[p][i];
            codes[i] = value <= LAST_PIECE_TABLE ? value : 0;
        }
        std::memcpy(pieceCodeRows[p], codes, sizeof codes);
    }
}

namespace {

// Where a run lands in the frame, as shadeRun decides it; the two painting
// loops below follow from it.
struct RunArea {
    // The run's rectangle clipped to the frame: columns left to left + width,
    // rows top to bottom - 1.
    int64_t left;
    int32_t width;
    int64_t top;
    int64_t bottom;
    bool pieces;
    int64_t pieceLeft;
    int64_t pieceTop;
    Overlap shown;         // the pieces in the rectangle's columns
    bool piecesCoverSpan;  // a button wholly in the frame: its pieces give every code
    bool glyphs;
    int64_t glyphTop;
    int32_t firstColumn;  // the glyph cells in the grid
    int32_t endColumn;
    uint8_t glyphCode;
};

// The two loops are kept out of line so that the fuzz build can leave them
// out of its edge counting (fuzz/coverage_ignorelist.txt): which rows and
// pixels they paint follows from the area.

// The rows of the pieces, the glyphs' rows over them included, each as one
// span of codes.
[[gnu::noinline]] void shadePieceRows(const ShadeRun& run, const RunArea& area) {
    // A row's codes, from 8 bytes before left: an item that overlaps the
    // span lies wholly in the buffer.
    constexpr int32_t MARGIN = 8;
    alignas(8) uint8_t codes[MARGIN + SCREEN_WIDTH + MARGIN];
    uint8_t* line = run.frame->pixels + area.top * SCREEN_WIDTH + area.left;
    for (int64_t y = area.top; y < area.bottom; ++y, line += SCREEN_WIDTH) {
        const int64_t pieceRow = y - area.pieceTop;
        const int64_t glyphRow = y - area.glyphTop;
        const bool glyphRowHere = area.glyphs && glyphRow >= 0 && glyphRow < CELL_HEIGHT;
        if (!(pieceRow >= 0 && pieceRow < PIECE_HEIGHT)) {
            continue;  // glyphs alone, drawn by shadeGlyphRows
        }
        if (!area.piecesCoverSpan) {
            std::memset(codes, 0, MARGIN + area.width + MARGIN);
        }
        for (int32_t i = area.shown.first; i < area.shown.end; ++i) {
            const uint64_t rowCodes = pieceCodeRows[run.pieceKinds[i]][pieceRow];
            std::memcpy(codes + MARGIN + (area.pieceLeft + PIECE_WIDTH * i - area.left), &rowCodes,
                        sizeof rowCodes);
        }
        for (int32_t c = area.firstColumn; glyphRowHere && c < area.endColumn; ++c) {
            const uint8_t g = run.glyphs[c - run.firstCell.column];
            orWord(codes + MARGIN + (c * CELL_WIDTH - area.left),
                   glyphMasks.rows[g][glyphRow] & (EVERY_BYTE * area.glyphCode));
        }
        shadeSpan(line, codes + MARGIN, area.width);
    }
}

// The glyphs' rows outside the pieces' (a label, or the rows of a label above
// or below its button's pieces), glyph by glyph: only the pixels under set
// bits, a few a row.
[[gnu::noinline]] void shadeGlyphRows(const ShadeRun& run, const RunArea& area) {
    const int64_t pieceRowsFrom = area.pieces ? area.pieceTop - area.glyphTop : CELL_HEIGHT;
    const int32_t coveredFrom =
        static_cast<int32_t>(std::clamp<int64_t>(pieceRowsFrom, 0, CELL_HEIGHT));
    const int32_t coveredTo =
        static_cast<int32_t>(std::clamp<int64_t>(pieceRowsFrom + PIECE_HEIGHT, 0, CELL_HEIGHT));
    uint8_t* cellRow = run.frame->pixels + area.glyphTop * SCREEN_WIDTH;
    for (int32_t c = area.firstColumn; c < area.endColumn; ++c) {
        const uint8_t* rows = font->glyphs[run.glyphs[c - run.firstCell.column]];
        uint8_t* cell = cellRow + c * CELL_WIDTH;
        for (int32_t r = 0; r < CELL_HEIGHT; ++r) {
            if (r == coveredFrom) {
                r = coveredTo;  // drawn with the pieces
                if (r == CELL_HEIGHT) {
                    break;
                }
            }
            uint8_t* pixels = cell + r * SCREEN_WIDTH;
            for (uint32_t bits = rows[r]; bits != 0; bits &= bits - 1) {
                uint8_t& pixel = pixels[7 - std::countr_zero(bits)];  // bit b at x offset 7 - b
                pixel = composedTables[pixel][area.glyphCode];
            }
        }
    }
}

}  // namespace

void shadeRun(const ShadeRun& run) {
    // The glyphs' cells inside the grid, and their pixels.
    const int32_t row = run.firstCell.row;
    const bool glyphRowInGrid = row >= 0 && row < GRID_ROWS;
    const int32_t firstColumn = std::max<int32_t>(run.firstCell.column, 0);
    const int32_t endColumn =
        std::min<int32_t>(run.firstCell.column + run.glyphCount, GRID_COLUMNS);
    const bool glyphs = glyphRowInGrid && firstColumn < endColumn;
    const bool pieces = run.pieceCount > 0;
    if (!glyphs && !pieces) {
        return;
    }
    // The run's rectangle, clipped to the frame.
    const int64_t pieceLeft = run.pieceX;
    const int64_t pieceRight = pieceLeft + int64_t{PIECE_WIDTH} * run.pieceCount;
    const int64_t pieceTop = run.pieceY;
    const int32_t glyphTop = row * CELL_HEIGHT;
    int64_t left = SCREEN_WIDTH, right = 0, top = SCREEN_HEIGHT, bottom = 0;
    if (pieces) {
        left = std::min(left, pieceLeft);
        right = std::max(right, pieceRight);
        top = std::min(top, pieceTop);
        bottom = std::max(bottom, pieceTop + PIECE_HEIGHT);
    }
    if (glyphs) {
        left = std::min<int64_t>(left, firstColumn * CELL_WIDTH);
        right = std::max<int64_t>(right, endColumn * CELL_WIDTH);
        top = std::min<int64_t>(top, glyphTop);
        bottom = std::max<int64_t>(bottom, glyphTop + CELL_HEIGHT);
    }
    left = std::max<int64_t>(left, 0);
    right = std::min<int64_t>(right, SCREEN_WIDTH);
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, SCREEN_HEIGHT);
    if (left >= right || top >= bottom) {
        return;
    }
    const RunArea area{
        .left = left,
        .width = static_cast<int32_t>(right - left),
        .top = top,
        .bottom = bottom,
        .pieces = pieces,
        .pieceLeft = pieceLeft,
        .pieceTop = pieceTop,
        .shown = overlapping(pieceLeft, run.pieceCount, left, right),
        .piecesCoverSpan = pieceLeft <= left && pieceRight >= right,
        .glyphs = glyphs,
        .glyphTop = glyphTop,
        .firstColumn = firstColumn,
        .endColumn = endColumn,
        .glyphCode = static_cast<uint8_t>(run.glyphTable == 0 ? THEN_TABLE_0 : run.glyphTable),
    };
    if (pieces) {
        shadePieceRows(run, area);
    }
    if (glyphs) {
        shadeGlyphRows(run, area);
    }
}
