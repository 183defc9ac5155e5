// The host's monotonic clock, which the retrace and the ticks of the real
// clock follow.
#pragma once

#include <time.h>

#include <cstdint>

namespace platform {

inline int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace platform
