// What an INT service tells the trace: the registers it took and the ones it
// answered with (none when the service is absent).
#pragma once

#include <cstdint>

#include "platform/trace.h"

namespace platform {

struct ServiceLine {
    uint8_t inMask = ALL_REGISTERS;
    uint8_t outMask = 0;
};

}  // namespace platform
