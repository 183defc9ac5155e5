// Placeholder until the composition work lands.
#include "display/frame_output.h"

void presentFrame(const FrameBuffer&) {}
void loadPalette(const Palette&) {}
void blackenPalette() {}
