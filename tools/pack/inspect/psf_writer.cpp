/*
 * Builds a complete PSF2 font in memory and hands it to output::writeFile in one call. The header
 * comes first, then the glyph rows as they stand in the book, then one Unicode entry per glyph.
 */
#include "tools/pack/inspect/psf_writer.h"

#include <stdexcept>
#include <vector>

#include "tools/output/output_file.h"
#include "tools/pack/inspect/glyph_characters.h"

namespace inspect {
namespace {

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HEADER_SIZE = 32;
constexpr uint32_t PSF2_HAS_UNICODE_TABLE = 1;
constexpr uint8_t PSF2_GLYPH_END = 0xFF;
constexpr uint32_t GLYPH_WIDTH = 8;

// Low byte first, whatever the host's own order: 32 goes out as 20 00 00 00 in hex.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

}  // namespace

void writePsf2(const std::string& path, const std::array<uint8_t, FONT_SIZE>& font,
               const std::array<char32_t, GLYPH_COUNT>& characters,
               const std::vector<std::string>& inputs) {
    std::vector<uint8_t> out(PSF2_MAGIC, PSF2_MAGIC + 4);
    put32(out, 0);  // version
    put32(out, PSF2_HEADER_SIZE);
    put32(out, PSF2_HAS_UNICODE_TABLE);
    put32(out, GLYPH_COUNT);
    put32(out, GLYPH_HEIGHT);  // bytes per glyph: one per row
    put32(out, GLYPH_HEIGHT);
    put32(out, GLYPH_WIDTH);
    out.insert(out.end(), font.begin(), font.end());
    // An entry carries no glyph number, its place in the table is the link, so characters must be
    // in glyph order. The end byte 0xFF never occurs in UTF-8.
    for (char32_t c : characters) {
        std::string bytes = utf8(c);
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.push_back(PSF2_GLYPH_END);
    }
    output::writeFile(path, out, {inputs});
}

}  // namespace inspect
