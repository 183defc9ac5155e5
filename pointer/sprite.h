// The software pointer: chosen over hotspots, drawn through the display window.
#pragma once

#include <cstdint>

struct FrameBuffer;

constexpr int32_t POINTER_WIDTH = 16;
constexpr int32_t POINTER_HEIGHT = 19;

// Where the pixels under the old pointer come back from: compositionBuffer,
// set once at start-up, before the tick handler is installed.
extern FrameBuffer* restoreSource;

// Chooses the pointer image for (x, y), then redrawPointer. Tick interrupt only.
void updateHover();
// Restores the old 16 x 19 area, draws the new sprite, waits for a retrace.
void redrawPointer();
