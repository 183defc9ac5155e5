// Placeholders until folio-pack build lands.
#include <cstdio>

#include "tools/pack/commands.h"

namespace pack {
int buildCommand(Arguments) {
    std::fputs("folio-pack build: not available yet\n", stderr);
    return 2;
}
int stampCommand(Arguments) {
    std::fputs("folio-pack stamp: not available yet\n", stderr);
    return 2;
}
}  // namespace pack
