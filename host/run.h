// folio from its command line to its exit status: checks what the caller
// gave, configures the machine and hands it to the headless or window front.
#pragma once

#include <string>
#include <vector>

namespace host {

// The exit status: the viewer's, or 2 for a mistake of the caller (said on
// standard error before any machine starts).
int runFolio(const std::vector<std::string>& args);

}  // namespace host
