// A manifest made into a book: every check that names a manifest line, the
// font, the pictures, the shade tables and the resources.
#pragma once

#include <functional>
#include <string>

#include "tools/book/book.h"
#include "tools/pack/build/manifest.h"

namespace pack {

class PictureCache;

// The font a manifest gets when it names none (package console-setup-linux).
constexpr const char DEFAULT_FONT[] = "/usr/share/consolefonts/Uni2-TerminusBold16.psf.gz";

struct BuildOptions {
    bool dither = true;
    std::string defaultFont = DEFAULT_FONT;
    // Where converted pictures are looked up and kept; none: each converted.
    PictureCache* cache = nullptr;
    // Told each page once it is made: its number and id, in page order.
    std::function<void(int page, const std::string& id)> pageDone;
    // Told what builds but will not look as meant ("book.toml:12: ...").
    std::function<void(const std::string& warning)> warn;
    // Told what build did that an author may not expect, but which is as
    // meant (a picture's transparency composited over its background).
    std::function<void(const std::string& note)> note;
};

// Throws BuildError naming the manifest line or the file and what is wrong.
book::Book buildBook(const Manifest& manifest, const BuildOptions& options);

}  // namespace pack
