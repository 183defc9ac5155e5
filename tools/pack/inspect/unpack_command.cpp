// folio-pack unpack DATA -o DIR: not written yet (waits for the manifest's
// final keys).
#include <cstdio>

#include "tools/pack/commands.h"

namespace pack {

int unpackCommand(Arguments) {
    std::fprintf(stderr, "folio-pack unpack: not available yet\n");
    return 2;
}

}  // namespace pack
