#include "tools/pack/build/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace pack {

size_t usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    // A machine of more cores than the set holds: every core, then.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace pack
