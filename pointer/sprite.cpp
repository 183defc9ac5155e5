// Placeholder until the pointer work lands.
#include "pointer/sprite.h"

FrameBuffer* restoreSource = nullptr;

void updateHover() {}
void redrawPointer() {}
