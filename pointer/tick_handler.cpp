// Placeholder until the pointer work lands: acknowledges the tick.
#include "pointer/tick_handler.h"

#include "platform/pc.h"

void tickHandler() {
    pc::outPort(0x20, 0x20);
}
