// Any bytes as a console font (PSF1 or PSF2, gzipped or not): read as build
// reads the manifest's font.
#include <cstdint>
#include <span>

#include "fuzz/scratch_folder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/psf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string path = fuzz_scratch::writeFile("font.psf", std::span(bytes, size));
    try {
        pack::PsfFont font = pack::readPsfFont(path);
        for (const auto& [character, glyph] : font.glyphOf) {
            if (glyph >= font.glyphs.size()) {
                __builtin_trap();  // a character mapped past the glyphs read
            }
        }
    } catch (const pack::BuildError&) {
    }
    return 0;
}
