#include "render/text.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(FOLIO_PORTABLE_DRAWING)
#include <emmintrin.h>
#endif

#include "content/page_model.h"

TextCursor textCursor;
FrameBuffer* glyphTarget = nullptr;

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

// Glyph cells are aligned to the grid, so a cell lies either wholly inside the
// frame or wholly outside it; outside ones are dropped.
bool cellInFrame(TextCursor cell) {
    return cell.column >= 0 && cell.column < GRID_COLUMNS && cell.row >= 0 && cell.row < GRID_ROWS;
}

uint8_t* cellOrigin(TextCursor cell) {
    int32_t offset = int32_t{cell.row} * CELL_ROW_STRIDE + int32_t{cell.column} * CELL_WIDTH;
    return glyphTarget->pixels + offset;
}

void advanceCursor() {
    textCursor.column = static_cast<int16_t>(textCursor.column + 1);
}

// SSE2 paints two rows at a time and the portable code one: the portable code
// is what any other processor ships, and FOLIO_PORTABLE_DRAWING (the
// asan-ubsan preset) builds and tests it here as well.
#if defined(__SSE2__) && !defined(FOLIO_PORTABLE_DRAWING)

// Two glyph rows at a time: each row byte spread over the eight pixels it
// covers (0xFF under a set bit, bit 7 leftmost), and the pixels of both rows
// blended with the colour in one register.
const __m128i BIT_OF_PIXEL =
    _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);

inline void paintRowPair(uint8_t*& line, __m128i twoRowsSpread, __m128i ink) {
    __m128i mask = _mm_cmpeq_epi8(_mm_and_si128(twoRowsSpread, BIT_OF_PIXEL), BIT_OF_PIXEL);
    __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line));
    pixels = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(pixels),
                                           reinterpret_cast<const double*>(line + SCREEN_WIDTH)));
    // Pixels under clear bits are written back with the value they held.
    pixels = _mm_or_si128(_mm_andnot_si128(mask, pixels), _mm_and_si128(mask, ink));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(line), pixels);
    _mm_storeh_pd(reinterpret_cast<double*>(line + SCREEN_WIDTH), _mm_castsi128_pd(pixels));
    line += 2 * SCREEN_WIDTH;
}

// Rows spread four times over, four rows: two pairs.
inline void paintFourRows(uint8_t*& line, __m128i rowsTimesFour, __m128i ink) {
    paintRowPair(line, _mm_unpacklo_epi32(rowsTimesFour, rowsTimesFour), ink);
    paintRowPair(line, _mm_unpackhi_epi32(rowsTimesFour, rowsTimesFour), ink);
}

// Rows doubled, eight rows.
inline void paintEightRows(uint8_t*& line, __m128i rowsTwice, __m128i ink) {
    paintFourRows(line, _mm_unpacklo_epi16(rowsTwice, rowsTwice), ink);
    paintFourRows(line, _mm_unpackhi_epi16(rowsTwice, rowsTwice), ink);
}

// Paints the set bits of a glyph's 16 rows in one colour, from the cell's
// top-left pixel on; the cell lies inside the frame.
inline void paintSolid(uint8_t* line, const uint8_t* rows, uint8_t colour) {
    __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows));
    __m128i ink = _mm_set1_epi8(static_cast<char>(colour));
    paintEightRows(line, _mm_unpacklo_epi8(bits, bits), ink);
    paintEightRows(line, _mm_unpackhi_epi8(bits, bits), ink);
}

#else

// A glyph row byte as the eight pixels it covers: 0xFF under a set bit, bit 7
// leftmost, laid out in memory order whatever the processor's byte order.
constexpr std::array<uint64_t, 256> makeRowMasks() {
    std::array<uint64_t, 256> masks{};
    for (int32_t bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, CELL_WIDTH> pixels{};
        for (int32_t k = 0; k < CELL_WIDTH; ++k) {
            pixels[k] = (bits & (0x80 >> k)) != 0 ? 0xFF : 0x00;
        }
        masks[bits] = std::bit_cast<uint64_t>(pixels);
    }
    return masks;
}
constexpr std::array<uint64_t, 256> ROW_MASKS = makeRowMasks();

// Paints the set bits of a glyph's 16 rows in one colour, from the cell's
// top-left pixel on, a row of eight pixels at a time; pixels under clear bits
// are written back with the value they held.
void paintSolid(uint8_t* line, const uint8_t* rows, uint8_t colour) {
    const uint64_t ink = 0x0101010101010101u * colour;
    for (int32_t r = 0; r < CELL_HEIGHT; ++r, line += SCREEN_WIDTH) {
        const uint64_t mask = ROW_MASKS[rows[r]];
        uint64_t pixels;
        std::memcpy(&pixels, line, sizeof pixels);
        pixels = (pixels & ~mask) | (ink & mask);
        std::memcpy(line, &pixels, sizeof pixels);
    }
}

#endif

}  // namespace

void drawGlyphSolid(uint8_t g, uint8_t colour) {
    if (cellInFrame(textCursor)) {
        paintSolid(cellOrigin(textCursor), font->glyphs[g], colour);
    }
    advanceCursor();
}

void drawGlyphShaded(uint8_t g, int32_t table) {
    if (cellInFrame(textCursor)) {
        const uint8_t* rows = font->glyphs[g];
        const uint8_t* shade = &shadeTables.tables[0][0] + table * 256;
        uint8_t* line = cellOrigin(textCursor);
        for (int32_t r = 0; r < CELL_HEIGHT; ++r, line += SCREEN_WIDTH) {
            // Only the set bits, lowest first: bit b lies at x offset 7 - b.
            for (uint32_t bits = rows[r]; bits != 0; bits &= bits - 1) {
                int32_t b = std::countr_zero(bits);
                uint8_t& pixel = line[7 - b];
                pixel = shade[pixel];
            }
        }
    }
    advanceCursor();
}

void drawLabel(const uint8_t* lengthPrefixed) {
    int32_t count = lengthPrefixed[0];
    for (int32_t i = 1; i <= count; ++i) {
        drawGlyphShaded(lengthPrefixed[i], 0);
    }
}

void drawPageText() {
    textCursor = TextCursor{0, 0};
    // The text's first glyphs, before any space or marker, are ordinary text.
    uint8_t colour = NORMAL_TEXT_COLOUR;
    for (int32_t position = 0; position < MAX_TEXT; ++position) {
        uint8_t b = pageText[position];
        if (b == END_OF_TEXT) {
            break;
        }
        if (b == SPACE) {
            colour = NORMAL_TEXT_COLOUR;
        } else if (b == MARKER) {
            colour = MARKED_TEXT_COLOUR;
            b = SPACE;
        }
        if (b == LINE_BREAK) {
            textCursor.column = 0;
            textCursor.row = static_cast<int16_t>(textCursor.row + 1);
        } else if (b != IGNORED) {
            drawGlyphSolid(b, colour);
        }
    }
}
