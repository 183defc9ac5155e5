// Placeholders until the inspecting commands land.
#include <cstdio>

#include "tools/pack/commands.h"

namespace pack {
namespace {
// Takes only the name, so whatever words follow the command are ignored. The message goes to the
// error stream, and the nonzero status tells a script that nothing was done.
int notYet(const char* name) {
    std::fprintf(stderr, "folio-pack %s: not available yet\n", name);
    return 2;
}
}  // namespace
int inspectCommand(Arguments) { return notYet("inspect"); }
int checkCommand(Arguments) { return notYet("check"); }
int renderCommand(Arguments) { return notYet("render"); }
int sheetCommand(Arguments) { return notYet("sheet"); }
int graphCommand(Arguments) { return notYet("graph"); }
int unpackCommand(Arguments) { return notYet("unpack"); }
}  // namespace pack
