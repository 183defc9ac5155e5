// The layout of the book file "data": every offset and size the viewer reads,
// the two scrambling keys and the time stamp the file must carry. Whatever
// writes books (folio-pack, the tests) takes these values from here.
#pragma once

#include <cstdint>

// Limits of the page model.
constexpr int MAX_PAGES = 20;
constexpr int MAX_HOTSPOTS = 9;
constexpr int MAX_TEXT = 2000;
constexpr int MAX_LABEL = 79;
constexpr int16_t NO_TEXT = 12345;
constexpr uint8_t END_OF_TEXT = 249;

// The file's name, in the current directory.
constexpr const char DATA_FILE_NAME[] = "data";

// The last-write time every book carries: 14 March 1995, 10:00:00 UTC, as
// seconds since 1970. Even, since a FAT file system keeps two-second steps.
constexpr int32_t expectedDataTime = 795175200;

// The two text colours: palette entries that no book gives a colour, since
// the viewer sets them itself on every page (6-bit red, green, blue).
constexpr uint8_t NORMAL_TEXT_COLOUR = 230;
constexpr uint8_t MARKED_TEXT_COLOUR = 231;
constexpr uint8_t NORMAL_TEXT_RGB[3] = {45, 45, 45};
constexpr uint8_t MARKED_TEXT_RGB[3] = {50, 40, 0};

// Page text and button labels are stored XORed with these keys.
constexpr uint8_t textKey = 0x6B;
constexpr uint8_t labelKey = 0x3D;

// The head, at fixed offsets.
constexpr int32_t HEAD_UNUSED_SIZE = 18;
constexpr int32_t BUTTON_PIECES_OFFSET = 18;
constexpr int32_t BUTTON_PIECE_SIZE = 128;  // 16 rows of 8 values
constexpr int32_t BUTTON_PIECE_COUNT = 3;   // left end, right end, middle
constexpr int32_t BUTTON_PIECES_SIZE = BUTTON_PIECE_SIZE * BUTTON_PIECE_COUNT;
constexpr int32_t CURSOR_IMAGES_OFFSET = 402;
constexpr int32_t CURSOR_IMAGES_SIZE = 1024;
constexpr int32_t HAND_IMAGE_OFFSET = 512;  // the image over a hotspot, in the block
constexpr int32_t CURSOR_IMAGE_WIDTH = 16;
constexpr int32_t CURSOR_IMAGE_HEIGHT = 19;
constexpr int32_t FONT_OFFSET = 1426;
constexpr int32_t GLYPH_COUNT = 256;
constexpr int32_t GLYPH_HEIGHT = 16;  // one byte per row, bit 7 leftmost
constexpr int32_t FONT_SIZE = GLYPH_COUNT * GLYPH_HEIGHT;
constexpr int32_t PAGE_COUNT_OFFSET = 5522;
constexpr int32_t PAGE_OFFSETS_OFFSET = 5524;  // page count 32-bit offsets follow

// A page block, relative to its offset.
constexpr int32_t PALETTE_POSITION = 0;
constexpr int32_t PALETTE_SIZE = 768;  // 256 entries of blue, green, red
constexpr int32_t SHADE_TABLES_POSITION = 768;
constexpr int32_t SHADE_TABLES_SIZE = 1024;  // four tables of 256
constexpr int32_t PICTURE_POSITION = 1792;
constexpr int32_t SCREEN_WIDTH = 640;
constexpr int32_t SCREEN_HEIGHT = 480;
constexpr int32_t PICTURE_SIZE = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int32_t TEXT_LENGTH_POSITION = 308992;
constexpr int32_t TEXT_POSITION = 308994;  // text, then the hotspot count, then entries

// A hotspot entry: kind, target, x1, y1, x2, y2 (16-bit each), then for a
// labelled button (kind 0) a length byte and the label.
constexpr int32_t HOTSPOT_FIELDS_SIZE = 12;
constexpr int16_t BUTTON_KIND = 0;
