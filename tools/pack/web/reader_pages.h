// What the page tells a reader who does not see the picture: each page's text
// as the viewer draws it (rows of runs, marked words picked out) and its
// hotspots (rectangle, label, the page it shows), in characters rather than
// glyph numbers, for the front end's reader aids.
#pragma once

#include <array>
#include <string>

#include "content/layout.h"
#include "tools/pack/inspect/book_reader.h"

namespace web {

using GlyphCharacters = std::array<char32_t, GLYPH_COUNT>;

// A JSON array, one entry a page:
//   {"rows": [[[text, marked], ...], ...],
//    "hotspots": [{"rect": [x1, y1, x2, y2], "label": text or null, "shows": page}]}
std::string readerPagesJson(const inspect::BookFile& file, const GlyphCharacters& characters);

// The text of page k on one line, words apart by single spaces; "" for a
// page with none.
std::string plainPageText(const inspect::BookFile& file, size_t k,
                          const GlyphCharacters& characters);

}  // namespace web
