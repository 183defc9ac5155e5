// What folio-pack says on standard error, in one voice: every line starts
// "folio-pack: ", then the place (a file, "FILE:LINE") where there is one.
#pragma once

#include <exception>
#include <string>

namespace pack {

void sayError(const std::string& what);    // folio-pack: what
void sayWarning(const std::string& what);  // folio-pack: warning: what
void sayNote(const std::string& what);     // folio-pack: note: what

// An exception's message in folio-pack's words: a file system error as
// "PATH: what the system said", never the library's own wording.
std::string describe(const std::exception& e);

}  // namespace pack
