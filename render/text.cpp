// Placeholder until the composition work lands.
#include "render/text.h"

TextCursor textCursor;
FrameBuffer* glyphTarget = nullptr;

void drawGlyphSolid(uint8_t, uint8_t) {}
void drawGlyphShaded(uint8_t, int32_t) {}
void drawLabel(const uint8_t*) {}
void drawPageText() {}
