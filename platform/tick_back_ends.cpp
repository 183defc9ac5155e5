/*
 * Picks the table of tick functions matching a machine's tick setting.
 */
#include "platform/tick_back_end.h"

namespace platform {

const TickBackEnd& tickBackEnd(Ticks ticks) {
    return ticks == Ticks::cooperative ? cooperativeTicks() : signalTicks();
}

}  // namespace platform
