// Placeholder until the composition work lands.
#include "app/navigation.h"

#include "pointer/pointer_state.h"

void showPage() {
    pointerState.tracking = 1;
}

void handleClick(int16_t, int16_t) {}
