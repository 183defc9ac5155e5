// Shading through the page's shade tables in one pass: a run of button pieces
// and a run of glyphs over them, every pixel of the two read and written at
// most once.
#pragma once

#include <cstdint>

#include "render/text.h"

// What one pass shades. A pixel under a piece goes through the table its
// piece value names (values 1 to 3; any other leaves it); a pixel under a set
// bit of a glyph then goes through glyphTable. Glyph cells outside the 80 x 30
// grid are dropped; pieces are clipped to the frame pixel by pixel.
struct ShadeRun {
    // Where the run is drawn: compositionBuffer for buttons, glyphTarget for
    // glyphs alone.
    FrameBuffer* frame = nullptr;
    // The pieces, left to right from pieceX, all from row pieceY down; each
    // kind is a piece of ButtonPieces (0 left end, 1 right end, 2 middle).
    int32_t pieceX = 0;
    int32_t pieceY = 0;
    const uint8_t* pieceKinds = nullptr;
    int32_t pieceCount = 0;
    // The glyphs, from firstCell rightward. With pieces, glyphTable is 0.
    TextCursor firstCell{};
    const uint8_t* glyphs = nullptr;
    int32_t glyphCount = 0;
    int32_t glyphTable = 0;  // 0 to 3
};

// Composes the pass's tables from the page's shadeTables and buttonPieces:
// called at the start of every drawing operation that shades, so that each
// draws with the tables in force.
void composeShadeTables();

// One run, through the tables last composed.
void shadeRun(const ShadeRun& run);
