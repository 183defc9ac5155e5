// The only back end of a build for a host with no signals and no threads.
#include <stdexcept>

#include "platform/tick_back_end.h"

namespace platform {

const TickBackEnd& tickBackEnd(Ticks ticks) {
    if (ticks != Ticks::cooperative) {
        throw std::invalid_argument("this machine has cooperative ticks only");
    }
    return cooperativeTicks();
}

}  // namespace platform
