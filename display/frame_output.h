// Whole frames and palettes to the display. Called only by showPage, while
// tracking is 0.
#pragma once

struct FrameBuffer;
struct Palette;

// The frame's 307,200 bytes through window positions 0 to 4, one block move
// each; the window is left at position 4.
void presentFrame(const FrameBuffer& frame);
// All 256 DAC entries from the palette (stored blue, green, red), as one
// block of 768 bytes from entry 0 on.
void loadPalette(const Palette& p);
// All 256 DAC entries black, the same way.
void blackenPalette();
