// A picture of any size and shape made into a page's 640 x 480 opaque
// pixels: scaled (through pixman) as the manifest's 'fit' says, and its
// transparency laid over the page's background colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/pack/build/page_palette.h"
#include "tools/png/png_image.h"

namespace pack {

enum class Fit {
    exact,    // the picture must be 640 x 480
    cover,    // scaled to fill the screen, the middle kept, what overhangs cut off
    contain,  // scaled to lie wholly on the screen, bars of the background beside it
    stretch,  // scaled to the screen's size, its shape lost
};

// The manifest's word for each, and back.
std::string_view fitName(Fit fit);
std::optional<Fit> fitNamed(std::string_view name);

// The most pixels a page's picture may have when it is fitted: a large
// photograph, far past what a 640 x 480 page can show. Held against the
// PNG's header, before it is decoded.
constexpr uint64_t MAX_FITTED_PIXELS = 25'000'000;

// True when some pixel is not fully opaque.
bool hasTransparency(const png::Image& image);

// Every pixel (and palette entry, so that an indexed picture keeps its
// indices) laid over background: the picture becomes opaque.
void compositeOver(png::Image& image, Rgb8 background);

// A true-colour picture of the screen's size, opaque: image scaled as fit
// says over the background. For Fit::exact the picture must already be of
// the screen's size (the caller checks).
png::Image fitToScreen(const png::Image& image, Fit fit, Rgb8 background);

}  // namespace pack
