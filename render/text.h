// Glyphs on the 80 x 30 cell grid, and the layout of a page's text.
#pragma once

#include <cstdint>

struct FrameBuffer;

struct TextCursor {
    int16_t column;  // a cell is 8 pixels wide
    int16_t row;     // and 16 pixels high
};
// Set by drawPageText and drawButtons, moved on by every glyph.
extern TextCursor textCursor;

// Where glyphs are drawn: compositionBuffer, set once at start-up.
extern FrameBuffer* glyphTarget;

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
