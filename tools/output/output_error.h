#pragma once

#include <stdexcept>

namespace output {

// Says what is wrong with an output, naming it; nothing was written.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace output
