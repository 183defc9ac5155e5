// Any text as a book manifest: parsed (TOML, types, known keys), then built, so
// that every range and link check runs. The folder it stands in holds small
// indexed pictures under the names the seeds use (p.png of 16 colours, x.png
// of 256 for exact books, c.png for a pointer, s.png for shade tables, and the
// sample book's picture names), so that a manifest gets past its pictures to
// the checks that follow them without a quantizer run.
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

void writePictures() {
    const std::vector<uint8_t> page = indexedPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 16);
    fuzz_scratch::writeFile("p.png", page);
    fuzz_scratch::writeFile("x.png", indexedPicture(SCREEN_WIDTH, SCREEN_HEIGHT, 256));
    fuzz_scratch::writeFile("c.png", indexedPicture(CURSOR_IMAGE_WIDTH, CURSOR_IMAGE_HEIGHT, 4));
    fuzz_scratch::writeFile("s.png", indexedPicture(256, 4, 256));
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
    try {
        pack::Manifest manifest =
            pack::parseManifest(source, fuzz_scratch::folder() + "/book.toml");
        book::Book book = pack::buildBook(manifest, options);
        if (book.pages.empty() || book.pages.size() > MAX_PAGES) {
            __builtin_trap();  // built, yet not a book the viewer takes
        }
    } catch (const pack::BuildError&) {
    }
    return 0;
}
