// What the folio-pack tests share: a scratch folder, test fonts written as
// PSF1 or PSF2 files, pictures written as PNG, and building a manifest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "content/layout.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book.h"
#include "tools/pack/build/book_builder.h"
#include "tools/png/png_image.h"

namespace pack::test {

// A glyph's bits in the test fonts: different for every glyph and row.
inline std::array<uint8_t, GLYPH_HEIGHT> testGlyph(uint32_t glyph) {
    std::array<uint8_t, GLYPH_HEIGHT> rows{};
    for (int r = 0; r < GLYPH_HEIGHT; ++r)
        rows[r] = static_cast<uint8_t>(glyph * 7 + r * 13 + 1);
    return rows;
}

struct FontEntry {
    uint32_t glyph;
    std::vector<char32_t> characters;
};

enum class PsfForm { psf1, psf2 };

// A font of glyphCount glyphs (testGlyph bits) with the given Unicode table.
void writeFont(const std::string& path, PsfForm form, uint32_t glyphCount,
               const std::vector<FontEntry>& table, bool gzip);

// A font whose glyph g draws character g for ASCII 32..126, plus extra
// characters on the glyphs after that; PSF2, not gzipped.
std::string writeAsciiFont(const std::filesystem::path& dir,
                           const std::vector<char32_t>& extra = {});

// A test's own folder, removed with all in it at the end.
using ScratchFolder = test_support::ScratchFolder;

// The bytes of a PNG file whose header says width x height, with a few bytes
// of picture data: what a reader must refuse before it decodes.
std::string pngHeaderOnly(uint32_t width, uint32_t height);

// A 640 x 480 picture of many colours: gradients with a fine pattern.
std::vector<uint8_t> busyRgb(uint32_t seed);
// A 640 x 480 indexed picture over the given palette indices, each used.
std::vector<uint8_t> indexedPixels(const std::vector<uint8_t>& indices);
std::vector<png::Rgb> testPalette(int entries);

}  // namespace pack::test
