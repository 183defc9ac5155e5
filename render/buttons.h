// Buttons made from the picture beneath them through the page's shade tables.
#pragma once

#include <cstdint>

// Draws button piece (0 left end, 1 right end, 2 middle) with its top-left
// pixel at (x, y) into compositionBuffer.
void drawButtonPiece(int32_t x, int32_t y, int32_t piece);
// Draws every labelled hotspot of the loaded page, in record order: each
// button's pieces and label in one pass.
void drawButtons();
