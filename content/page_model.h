// The page model: what the loaders fill from "data" and every other part of
// the viewer reads. One instance of each, at module level.
#pragma once

#include <cstdint>

#include "content/layout.h"

// A frame: 640 x 480 palette indices, row-major, pixel (x, y) at y * 640 + x,
// in a heap block of which it uses the first PICTURE_SIZE bytes.
constexpr uint32_t FRAME_BUFFER_SIZE = 308000;
struct FrameBuffer {
    uint8_t pixels[FRAME_BUFFER_SIZE];
};
// The two frames of the run, taken from the heap by allocateFrameBuffers
// (app/frame_buffers.h) and never changed until shutdown.
// Where each page is composed; the pointer restores from it in the tick
// interrupt.
extern FrameBuffer* compositionBuffer;
// The loaded page's bare picture; filled by loadPage, read by showPage.
extern FrameBuffer* backgroundBuffer;

// Font: 256 glyphs of 16 row bytes, in a heap block taken by loadFont.
constexpr uint32_t FONT_BLOCK_SIZE = 5000;
struct Font {
    uint8_t glyphs[GLYPH_COUNT][GLYPH_HEIGHT];
};
// Set by loadFont; read by drawGlyphSolid and drawGlyphShaded.
extern Font* font;

// ButtonPieces: left end, right end, middle; 16 rows of 8 shade table numbers.
struct ButtonPieces {
    uint8_t pieces[BUTTON_PIECE_COUNT][BUTTON_PIECE_SIZE];
};
// Filled by loadCommonResources; read by drawButtonPiece and, for a page's
// buttons a run each, drawButtons (render/buttons.cpp).
extern ButtonPieces buttonPieces;

// CursorImages: the normal image at byte 0, the hand at HAND_IMAGE_OFFSET.
struct CursorImages {
    uint8_t bytes[CURSOR_IMAGES_SIZE];
};
// Set by loadCursorImages before the tick handler is installed; read by
// redrawPointer in the tick interrupt.
extern CursorImages* cursorImages;

struct PageTable {
    int32_t offsets[MAX_PAGES];
    int32_t lastPage;
};
// Filled by loadCommonResources; read by loadPage.
extern PageTable pageTable;

struct Hotspot {
    int16_t kind;
    int16_t target;
    uint8_t labelLength;  // with label: a length-prefixed string for drawLabel
    uint8_t label[MAX_LABEL];
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
};
// Records 0 .. hotspotCount - 1 belong to the loaded page; written by
// loadPage, read by drawButtons and handleClick.
extern Hotspot hotspots[MAX_HOTSPOTS + 1];
// Written by loadPage (one 16-bit store, never above MAX_HOTSPOTS); read by the
// main flow and by updateHover in the tick interrupt.
extern volatile int16_t hotspotCount;

// The loaded page's hotspot rectangles for the tick handler.
struct HoverRects {
    int16_t x1[MAX_HOTSPOTS + 1];
    int16_t x2[MAX_HOTSPOTS + 1];
    int16_t y1[MAX_HOTSPOTS + 1];
    int16_t y2[MAX_HOTSPOTS + 1];
};
// Written only by loadPage, one 16-bit store per value; read only by
// updateHover in the tick interrupt.
extern volatile HoverRects hoverRects;

// The loaded page's unscrambled text, ended by END_OF_TEXT. Written by
// loadPage; read by showPage and drawPageText.
extern uint8_t pageText[MAX_TEXT + 1];

// 256 entries of blue, green, red, 6-bit each.
struct Palette {
    uint8_t entries[256][3];
};
// Table t maps palette index v to tables[t][v].
struct ShadeTables {
    uint8_t tables[4][256];
};
// The loaded page's; written by loadPage, read by showPage and the drawing.
extern Palette palette;
extern ShadeTables shadeTables;

static_assert(sizeof(Font) == FONT_SIZE);
static_assert(sizeof(ButtonPieces) == BUTTON_PIECES_SIZE);
static_assert(sizeof(CursorImages) == CURSOR_IMAGES_SIZE);
static_assert(sizeof(Palette) == PALETTE_SIZE);
static_assert(sizeof(ShadeTables) == SHADE_TABLES_SIZE);
