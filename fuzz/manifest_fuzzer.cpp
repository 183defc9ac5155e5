// Any text as a book manifest: parsed (TOML, types, known keys), then built, so
// that every range and link check runs. The folder it stands in holds small
// indexed pictures under the names the seeds use (p.png of 16 colours, x.png
// of 256 for exact books, c.png for a pointer, s.png for shade tables, b.png
// for button pieces, and the sample book's picture names), so that a manifest
// gets past its pictures to the checks that follow them without a quantizer
// run; beside them what a manifest may name wrongly (small.png of the wrong
// size, junk.png that is no picture) and fonts (f.psf of 512 glyphs, some
// past the book's 256, with characters beyond Latin-1; f128.psf of 128).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "content/layout.h"
#include "fuzz/scratch_folder.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/default_resources.h"
#include "tools/pack/build/manifest.h"
#include "tools/png/png_image.h"

namespace {

// A palette of that many colours (256: what exact pictures need), of which
// the pixels use the first few, in squares of 8.
std::vector<uint8_t> indexedPicture(uint32_t width, uint32_t height, int colours) {
    std::vector<uint8_t> indices(size_t{width} * height);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>((i % width / 8 + i / width / 8) % std::min(colours, 16));
    }
    std::vector<png::Rgb> palette;
    for (int c = 0; c < colours; ++c) {
        palette.push_back({static_cast<uint8_t>(c * 255 / colours), static_cast<uint8_t>(c * 7),
                           static_cast<uint8_t>(255 - c * 255 / colours)});
    }
    return png::encodeIndexed(width, height, indices, palette, "fuzz picture");
}

// A PSF2 font of count glyphs with a Unicode table: glyph g makes the
// character g, and glyphs from 256 on also the snowmen and stars from U+2600.
std::vector<uint8_t> psf2Font(uint32_t count) {
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    std::vector<uint8_t> font = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t field : {0u, 32u, 1u, count, 16u, 16u, 8u}) {
        put32(font, field);  // version, header size, flags (a table), glyphs, bytes, rows, columns
    }
    for (uint32_t g = 0; g < count; ++g) {
        font.insert(font.end(), 16, static_cast<uint8_t>(g * 37));
    }
    auto utf8 = [&](char32_t c) {
        if (c < 0x80) {
            font.push_back(static_cast<uint8_t>(c));
        } else if (c < 0x800) {
            font.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
            font.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        } else {
            font.push_back(static_cast<uint8_t>(0xE0 | c >> 12));
            font.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
            font.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
        }
    };
    for (uint32_t g = 0; g < count; ++g) {
        if (g != ' ') {
            utf8(g < 256 ? g : 0x2600 + (g - 256));
        }
        font.push_back(0xFF);
    }
    return font;
}

void writePictures() {
    const std::vector<uint8_t> page = indexedPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 16);
    fuzz_scratch::writeFile("p.png", page);
    fuzz_scratch::writeFile("x.png", indexedPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 256));
    fuzz_scratch::writeFile("c.png", indexedPicture(CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT, 4));
    fuzz_scratch::writeFile("s.png", indexedPicture(256, 4, 256));
    fuzz_scratch::writeFile("b.png", indexedPicture(pack::BUTTON_PIECES_PICTURE_WIDTH,
                                                    pack::BUTTON_PIECES_PICTURE_HEIGHT, 4));
    fuzz_scratch::writeFile("small.png", indexedPicture(64, 48, 16));
    const std::string junk = "no picture at all";
    fuzz_scratch::writeFile("junk.png", std::vector<uint8_t>(junk.begin(), junk.end()));
    fuzz_scratch::writeFile("f.psf", psf2Font(512));
    fuzz_scratch::writeFile("f128.psf", psf2Font(128));
    std::filesystem::create_directories(fuzz_scratch::folder() + "/pictures");
    for (const auto& entry : std::filesystem::directory_iterator(FOLIO_TOUR_PICTURES)) {
        fuzz_scratch::writeFile("pictures/" + entry.path().filename().string(), page);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    writePictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string source(reinterpret_cast<const char*>(bytes), size);
    pack::BuildOptions options;
    options.dither = false;
    options.warn = [](const std::string&) {};
    options.note = [](const std::string&) {};
    options.pageDone = [](int, const std::string&) {};
    try {
        pack::Manifest manifest =
            pack::parseManifest(source, fuzz_scratch::folder() + "/book.toml");
        // What a build reads: the manifest first, each named file in the folder.
        const std::vector<std::string> inputs = manifest.inputs();
        if (inputs.empty() || inputs.front() != manifest.path) {
            __builtin_trap();
        }
        book::Book book = pack::buildBook(manifest, options);
        if (book.pages.empty() || book.pages.size() > MAX_PAGES) {
            __builtin_trap();  // built, yet not a book the viewer takes
        }
    } catch (const pack::BuildError&) {
    }
    return 0;
}
