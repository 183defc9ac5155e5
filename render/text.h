// Glyphs on the 80 x 30 cell grid, and the layout of a page's text.
#pragma once

#include <cstdint>

#include "content/layout.h"

struct FrameBuffer;

struct TextCursor {
    int16_t column;  // a cell is 8 pixels wide
    int16_t row;     // and 16 pixels high
};
// Set by drawPageText and drawButtons, moved on by every glyph.
extern TextCursor textCursor;

// Where glyphs are drawn: compositionBuffer, set once at start-up.
extern FrameBuffer* glyphTarget;

// The font as masks: each glyph row as the eight pixels it covers, so that a
// row is drawn with a few word operations and no test per bit.
struct GlyphMasks {
    // Row r of glyph g in memory order: 0xFF under a set bit, bit 7 leftmost.
    uint64_t rows[GLYPH_COUNT][GLYPH_HEIGHT];
    // The rows of glyph g that hold set bits: from topRow[g] up to endRow[g]
    // (GLYPH_HEIGHT and 0 for a blank glyph, so that the rows of two glyphs
    // side by side are the smaller top and the larger end).
    uint8_t topRow[GLYPH_COUNT];
    uint8_t endRow[GLYPH_COUNT];
};
// Written by buildGlyphMasks; read by every glyph drawn.
extern GlyphMasks glyphMasks;

// Builds glyphMasks from font. Called by the main routine once loadFont has
// loaded it, and by whatever else fills font before drawing with it.
void buildGlyphMasks();

// Draws glyph g at the cursor in colour c, then moves the cursor one cell on.
void drawGlyphSolid(uint8_t g, uint8_t colour);
// Draws glyph g at the cursor, remapping each pixel under a set bit through
// shade table t; then moves the cursor one cell on.
void drawGlyphShaded(uint8_t g, int32_t table);
// Draws a length-prefixed string (a count byte, then that many glyphs) through
// shade table 0 from the cursor onward.
void drawLabel(const uint8_t* lengthPrefixed);
// Lays pageText out from cell (0, 0) in the two text colours.
void drawPageText();
