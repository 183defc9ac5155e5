// How many threads a build's work is worth.
#pragma once

#include <cstddef>

namespace pack {

// The cores this process may run on: its CPU set, which taskset, cgroups or
// a container narrow, not every core of the machine. At least 1.
size_t usableCores();

}  // namespace pack
