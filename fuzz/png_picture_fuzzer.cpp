// Any bytes as a page picture: read as build reads a PNG, then made into a
// page's pixels and palette. A picture that reads but is not 640 x 480 is
// tiled to that size first, so that small inputs reach the conversion.
#include <cstdint>
#include <span>

#include "content/layout.h"
#include "fuzz/scratch_folder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/page_picture.h"
#include "tools/png/png_image.h"

namespace {

png::Image tiledToScreen(const png::Image& image) {
    png::Image screen;
    screen.width = SCREEN_WIDTH;
    screen.height = SCREEN_HEIGHT;
    screen.indexed = image.indexed;
    screen.palette = image.palette;
    screen.rgba.resize(size_t{PICTURE_SIZE} * 4);
    if (image.indexed) {
        screen.indices.resize(PICTURE_SIZE);
    }
    for (uint32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        for (uint32_t x = 0; x < SCREEN_WIDTH; ++x) {
            const size_t from = size_t{y % image.height} * image.width + x % image.width;
            const size_t to = size_t{y} * SCREEN_WIDTH + x;
            for (int c = 0; c < 4; ++c) {
                screen.rgba[to * 4 + c] = image.rgba[from * 4 + c];
            }
            if (image.indexed) {
                screen.indices[to] = image.indices[from];
            }
        }
    }
    return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string path = fuzz_scratch::writeFile("picture.png", std::span(bytes, size));
    png::Image image;
    try {
        image = png::read(path);
    } catch (const png::Error&) {
        return 0;
    }
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != size_t{image.width} * image.height * 4 ||
        (image.indexed && image.indices.size() != size_t{image.width} * image.height)) {
        __builtin_trap();  // a picture that reads must hold what its size says
    }
    if (image.width != SCREEN_WIDTH || image.height != SCREEN_HEIGHT) {
        image = tiledToScreen(image);
    }
    try {
        // The last input byte picks dithering, so both paths are fuzzed.
        pack::PagePicture picture = pack::makePagePicture(image, (bytes[size - 1] & 1) != 0);
        if (picture.pixels.size() != PICTURE_SIZE) {
            __builtin_trap();
        }
    } catch (const pack::BuildError&) {
    }
    try {
        pack::exactPagePicture(image);
    } catch (const pack::BuildError&) {
    }
    return 0;
}
