// The loaders: each opens "data" afresh through DOS, seeks, reads in file
// order, unscrambles in place and closes. None reports a failure; what could
// not be read is left as zeros (see each).
#pragma once

#include <cstdint>

// Takes the CursorImages block from the heap (cursorImages stays nullptr when
// memory is short) and fills it. Called by initPointer.
void loadCursorImages();

// Takes the Font block from the heap (font stays nullptr when memory is short)
// and fills it. Called once by the main routine.
void loadFont();

// Fills buttonPieces and pageTable. A page count below 1 leaves lastPage
// below 0, which the main routine refuses. Called once by the main routine.
void loadCommonResources();

// Loads page n (above lastPage: lastPage; below 0: page 0) into palette,
// shadeTables, backgroundBuffer, pageText, hotspotCount, hotspots and
// hoverRects. Called by the main routine with 0 and by handleClick.
void loadPage(int32_t n);
