/*
 * Storage for the page model: heap blocks start as null pointers, everything else is zeroed, with
 * no hotspots counted.
 */
#include "content/page_model.h"

FrameBuffer* compositionBuffer = nullptr;
FrameBuffer* backgroundBuffer = nullptr;
Font* font = nullptr;
ButtonPieces buttonPieces;
CursorImages* cursorImages = nullptr;
PageTable pageTable;
Hotspot hotspots[MAX_HOTSPOTS + 1];
volatile int16_t hotspotCount = 0;
volatile HoverRects hoverRects;
uint8_t pageText[MAX_TEXT + 1];
Palette palette;
ShadeTables shadeTables;
