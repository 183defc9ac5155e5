// The commands of folio-pack. Each takes its own arguments (after the command
// word) and returns the exit status: 0 done, 1 a fault in the input (said on
// standard error), 2 a usage mistake.
#pragma once

#include <span>

namespace pack {

using Arguments = std::span<char* const>;

int newCommand(Arguments args);      // new DIR
int buildCommand(Arguments args);    // build [MANIFEST | DIR] [-o OUTPUT] [--no-dither] [--watch]
int stampCommand(Arguments args);    // stamp FILE
int inspectCommand(Arguments args);  // inspect DATA [--json]
int checkCommand(Arguments args);    // check DATA [--json] [--strict]
int renderCommand(Arguments args);   // render DATA --page N -o FILE.png
int sheetCommand(Arguments args);    // sheet DATA -o FILE.png
int graphCommand(Arguments args);    // graph DATA
int unpackCommand(Arguments args);   // unpack DATA -o DIR [--plain]
int webCommand(Arguments args);      // web DATA -o FILE.html [--title TITLE]

}  // namespace pack
