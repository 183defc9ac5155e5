// Any bytes as a page's picture, through build as a manifest names it: the
// picture (PNG, JPEG or WebP) read with the build's size checks,
// transparency, fitting to the screen and the conversion to a page's pixels
// and palette. The last input byte
// picks how the manifest takes the picture (as it stands, cover, contain,
// stretch, or exact) and whether it is dithered.
#include <cstdint>
#include <span>
#include <string>

#include "content/layout.h"
#include "fuzz/scratch_folder.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/inspect/psf_writer.h"

namespace {

constexpr const char* BOOK_KEYS[] = {"", "fit = \"cover\"\n", "fit = \"contain\"\n",
                                     "fit = \"stretch\"\n", "exact = true\n"};

// A font of its own, so that no run reads the default one.
void writeFont() {
    std::array<uint8_t, FONT_SIZE> glyphs{};
    std::array<char32_t, GLYPH_COUNT> characters{};
    for (size_t g = 0; g < characters.size(); ++g) {
        characters[g] = static_cast<char32_t>(g < 128 ? g : 0x2500 + g);
        glyphs[g * GLYPH_HEIGHT] = static_cast<uint8_t>(g);
    }
    inspect::writePsf2(fuzz_scratch::folder() + "/font.psf", glyphs, characters);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    writeFont();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) {
        return 0;
    }
    fuzz_scratch::writeFile("page.png", std::span(bytes, size));
    const uint8_t choice = bytes[size - 1];
    const std::string manifest = std::string("[book]\nfont = \"font.psf\"\n") +
                                 BOOK_KEYS[choice % std::size(BOOK_KEYS)] +
                                 "[[page]]\nid = \"a\"\npicture = \"page.png\"\n";
    pack::BuildOptions options;
    options.dither = (choice & 0x80) != 0;
    options.warn = [](const std::string&) {};
    try {
        book::Book book = pack::buildBook(
            pack::parseManifest(manifest, fuzz_scratch::folder() + "/book.toml"), options);
        if (book.pages.size() != 1 || book.pages[0].picture.size() != PICTURE_SIZE) {
            __builtin_trap();  // built, yet not the one page of a full picture
        }
    } catch (const pack::BuildError&) {
    }
    return 0;
}
