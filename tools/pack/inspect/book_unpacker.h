// Takes a book apart into what folio-pack build makes it from: a manifest,
// indexed pictures with their page's palette, the shade tables, the font as
// PSF, the pointer images and the button pieces as PNG. The manifest sets
// `exact = true` (docs/manifest.md), under which build keeps every palette
// entry, index and glyph number as it stands, so that building it again gives
// a file with the same bytes in every place the viewer reads.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/build/manifest.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/png/indexed_encoder.h"
#include "tools/png/png_image.h"

namespace inspect {

using pack::MANIFEST_NAME;

struct UnpackOptions {
    std::string sourceName;     // named in the manifest's first comment
    std::string referenceFont;  // where characters for glyphs are looked up
    // Only the keys every build knows: the pictures, words, links and
    // resources stay, the colours build makes itself are made afresh.
    bool plain = false;
    // How hard the PNG encoder works: fast for a folder that is thrown away.
    png::Compression compression = png::Compression::smallest;
    // The encoder of the pictures, for a caller that unpacks many books of
    // the same pictures and keeps it from one to the next; it then sets the
    // compression. Unset: one for this book alone.
    png::IndexedEncoder* encoder = nullptr;
    // The files the run reads (the book, the reference font): none is
    // replaced, whatever the folder comes to hold while it is written.
    std::vector<std::string> inputs{};
};

// Writes into folder, which must exist and be empty. Returns what the rebuilt
// book cannot hold as this one does (empty for a book inside the layout made
// by build). Throws std::runtime_error naming the file it could not write.
std::vector<std::string> unpackBook(const BookFile& file, const std::string& folder,
                                    const UnpackOptions& options);

}  // namespace inspect
