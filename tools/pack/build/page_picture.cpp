/*
 * Turns a decoded PNG into a page's palette indices and its 256 colours. makePagePicture first
 * tries to keep an indexed picture's own pixels and falls back to the quantizer; both routes fill
 * the same PagePicture and mark the entries they took in inUse. finishPalette has to run after
 * them, because it reads those marks to find room for the grey ramp. exactPagePicture goes round
 * all of this and takes pixels and palette over unchanged. dacPalette is a separate last step that
 * packs a palette into the bytes of the page block.
 */
#include "tools/pack/build/page_picture.h"

#include <libimagequant.h>

#include <memory>
#include <stdexcept>

#include "tools/pack/build/build_error.h"
#include "tools/pack/build/oklab.h"

namespace pack {
namespace {

// Lightness steps of the grey ramp (black and white are the pointer's).
constexpr int GREY_STEPS = 9;

// Picture entries in order: quantizer colour q goes to PICTURE_INDEX[q].
constexpr std::array<uint8_t, PICTURE_ENTRIES> pictureIndices() {
    std::array<uint8_t, PICTURE_ENTRIES> indices{};
    int q = 0;
    for (int i = 0; i < 256; ++i) {
        if (!isReservedEntry(i))
            indices[q++] = static_cast<uint8_t>(i);
    }
    return indices;
}
// Colours 0 to 227 keep their number, and 228 to 251 go to entries 232 to 255, past the four
// reserved ones.
constexpr std::array<uint8_t, PICTURE_ENTRIES> PICTURE_INDEX = pictureIndices();

// Step 1 has lightness 0.1 and step 9 has 0.9; step 5, at 0.5, is grey 99. Steps 0 and 10 would be
// black and white.
Rgb8 grey(int step) {
    uint8_t v = greyOfLightness(static_cast<float>(step) / (GREY_STEPS + 1));
    return {v, v, v};
}

// Entries the picture leaves free take the grey ramp; the reserved ones
// their fixed colours.
void finishPalette(PagePalette& palette) {
    int step = 1;
    // The darkest steps go to the lowest free entries. With fewer than nine free the lighter steps
    // are left out, and a picture that uses all 252 entries gets no ramp.
    for (int i = 0; i < 256 && step <= GREY_STEPS; ++i) {
        if (!palette.inUse[i] && !isReservedEntry(i)) {
            palette.colours[i] = grey(step++);
            palette.inUse[i] = true;
        }
    }
    palette.colours[POINTER_DARK] = {0, 0, 0};
    palette.colours[POINTER_LIGHT] = {255, 255, 255};
    palette.inUse[POINTER_DARK] = palette.inUse[POINTER_LIGHT] = true;
    // The text entries get their colours but no inUse mark, so they do not count as colours to
    // shade to.
    palette.colours[NORMAL_TEXT_COLOUR] = {screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[0]),
                                           screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[1]),
                                           screen::dacComponentTo8Bit(NORMAL_TEXT_RGB[2])};
    palette.colours[MARKED_TEXT_COLOUR] = {screen::dacComponentTo8Bit(MARKED_TEXT_RGB[0]),
                                           screen::dacComponentTo8Bit(MARKED_TEXT_RGB[1]),
                                           screen::dacComponentTo8Bit(MARKED_TEXT_RGB[2])};
}

// The indexed picture's own pixels, with reserved entries moved to free ones;
// false when there is no room for that.
bool keepIndexed(const png::Image& image, PagePicture& out) {
    // What counts is the entries that pixels use, not the length of the palette: an entry without
    // a pixel is free to take a moved colour.
    std::bitset<256> used;
    for (uint8_t index : image.indices)
        used[index] = true;
    std::vector<uint8_t> freeEntries;
    // Filled from the top down, so that back() is the lowest free entry. If pixels use 0 to 9 and
    // 228, entry 228 moves to 10.
    for (int i = 255; i >= 0; --i) {
        if (!used[i] && !isReservedEntry(i))
            freeEntries.push_back(static_cast<uint8_t>(i));
    }
    std::array<uint8_t, 256> moveTo{};
    for (int i = 0; i < 256; ++i) {
        moveTo[i] = static_cast<uint8_t>(i);
        if (used[i] && isReservedEntry(i)) {
            // Returns before anything is written to out.
            if (freeEntries.empty())
                return false;
            moveTo[i] = freeEntries.back();
            freeEntries.pop_back();
        }
    }
    out.pixels.resize(image.indices.size());
    for (size_t p = 0; p < image.indices.size(); ++p)
        out.pixels[p] = moveTo[image.indices[p]];
    for (int i = 0; i < 256; ++i) {
        if (!used[i])
            continue;
        // An index past the end of a short palette becomes opaque black instead of a read beyond
        // the array.
        std::array<uint8_t, 4> c = i < static_cast<int>(image.palette.size())
                                       ? image.palette[i]
                                       : std::array<uint8_t, 4>{0, 0, 0, 255};
        // The colour is looked up under the old index and stored under the new one, so a moved
        // pixel keeps its look.
        out.palette.colours[moveTo[i]] = {c[0], c[1], c[2]};
        out.palette.inUse[moveTo[i]] = true;
    }
    return true;
}

// The quantizer's handles are C objects; these deleters let unique_ptr free them on the throwing
// paths too.
struct LiqAttrFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct LiqImageFree {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct LiqResultFree {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

void quantize(const png::Image& image, bool dither, PagePicture& out) {
    // Pages are opaque. A build lays transparency over the page's background
    // first (picture_fit.h); what is still see-through here shows black.
    std::vector<uint8_t> rgba(image.rgba);
    // Scaling by alpha is the same as laying the pixel over black: 200 at alpha 128 becomes 200 *
    // 128 / 255 = 100. Alpha is then set to full, so the quantizer spends no colours on
    // transparency.
    for (size_t p = 0; p < rgba.size(); p += 4) {
        unsigned alpha = rgba[p + 3];
        for (int k = 0; k < 3; ++k)
            rgba[p + k] = static_cast<uint8_t>(rgba[p + k] * alpha / 255);
        rgba[p + 3] = 255;
    }
    std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
    // No more colours than PICTURE_INDEX has places; a higher limit would let the mapping below
    // read past its end.
    liq_set_max_colors(attr.get(), PICTURE_ENTRIES);
    liq_set_min_posterization(attr.get(), 2);  // the DAC keeps 6 bits of each component
    // The quantizer's image refers to rgba without copying it, so the vector must outlive liqImage
    // and stay unmoved; being declared earlier, it is destroyed later. The last argument, 0,
    // selects the default gamma of sRGB.
    std::unique_ptr<liq_image, LiqImageFree> liqImage(liq_image_create_rgba(
        attr.get(), rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0));
    if (!liqImage)
        throw BuildError("the quantizer refused the picture");
    liq_result* raw = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &raw) != LIQ_OK) {
        throw BuildError("the quantizer could not reduce the picture's colours");
    }
    std::unique_ptr<liq_result, LiqResultFree> result(raw);
    // The level must be set before the remapping, which is the step that dithers.
    liq_set_dithering_level(result.get(), dither ? 1.0f : 0.0f);
    std::vector<uint8_t> quantized(rgba.size() / 4);
    if (liq_write_remapped_image(result.get(), liqImage.get(), quantized.data(),
                                 quantized.size()) != LIQ_OK) {
        throw BuildError("the quantizer could not map the picture");
    }
    // Fetched after the remapping, which may still adjust the palette. The pointer belongs to
    // result and must not be used after it is freed.
    const liq_palette* colours = liq_get_palette(result.get());
    out.pixels.resize(quantized.size());
    for (size_t p = 0; p < quantized.size(); ++p)
        out.pixels[p] = PICTURE_INDEX[quantized[p]];
    for (unsigned q = 0; q < colours->count; ++q) {
        const liq_color& c = colours->entries[q];
        out.palette.colours[PICTURE_INDEX[q]] = {c.r, c.g, c.b};
        out.palette.inUse[PICTURE_INDEX[q]] = true;
    }
}

}  // namespace

PagePicture makePagePicture(const png::Image& image, bool dither) {
    PagePicture out;
    if (!image.indexed || !keepIndexed(image, out)) {
        // Both routes expect an empty palette without marks, so the quantizer starts from a fresh
        // one.
        out = PagePicture{};
        quantize(image, dither, out);
    }
    finishPalette(out.palette);
    return out;
}

PagePicture exactPagePicture(const png::Image& image) {
    if (!image.indexed) {
        throw BuildError(
            "with exact = true a picture must be an indexed PNG of 256 palette entries; this one "
            "is true-colour");
    }
    if (image.palette.size() != 256) {
        throw BuildError(
            "with exact = true a picture must be an indexed PNG of 256 palette entries; this one "
            "has " +
            std::to_string(image.palette.size()));
    }
    PagePicture out;
    out.pixels = image.indices;
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 4>& c = image.palette[i];
        out.palette.colours[i] = {c[0], c[1], c[2]};
    }
    // All entries count as usable for shading, since the palette is the book's own; finishPalette
    // is not run here, as it would overwrite the reserved entries.
    out.palette.inUse.set();
    return out;
}

// The toDac rounding takes 255 to 63 and 128 to (8064 + 127) / 255 = 32.
std::array<uint8_t, PALETTE_SIZE> dacPalette(const PagePalette& palette) {
    std::array<uint8_t, PALETTE_SIZE> dac{};
    for (int i = 0; i < 256; ++i) {
        dac[i * 3 + 0] = toDac(palette.colours[i].blue);
        dac[i * 3 + 1] = toDac(palette.colours[i].green);
        dac[i * 3 + 2] = toDac(palette.colours[i].red);
    }
    return dac;
}

}  // namespace pack
