// Placeholder until the composition work lands.
#include "render/buttons.h"

void drawButtonPiece(int32_t, int32_t, int32_t) {}
void drawButtons() {}
