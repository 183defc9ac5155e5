/*
 * Turns a decoded picture into opaque screen pixels. fitToScreen works out a scale and an offset
 * from the fit, lets pixman resample the picture onto a screen already filled with the background,
 * then unpacks the result into RGBA bytes. compositeOver only blends, in place and at the
 * picture's own size, with the same rounding arithmetic that fitToScreen uses to premultiply.
 * Nothing is kept between calls, and the name lookups in both directions read one table.
 */
#include "tools/pack/build/picture_fit.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "content/layout.h"

namespace pack {
namespace {

constexpr std::pair<Fit, std::string_view> FIT_NAMES[] = {{Fit::exact, "exact"},
                                                          {Fit::cover, "cover"},
                                                          {Fit::contain, "contain"},
                                                          {Fit::stretch, "stretch"}};

// Blends one component, rounding to nearest: the 127 makes up for the division cutting off. Alpha
// 255 gives the colour back exactly, (200 * 255 + 127) / 255 = 200, and alpha 0 gives the
// background. With a background of 0 this is premultiplication.
uint8_t over(uint8_t colour, uint8_t alpha, uint8_t background) {
    return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

// Takes straight, not premultiplied, RGBA. As alpha ends at 255, laying the same entry over a
// background again changes nothing.
void layOver(uint8_t* rgba, Rgb8 background) {
    uint8_t alpha = rgba[3];
    rgba[0] = over(rgba[0], alpha, background.red);
    rgba[1] = over(rgba[1], alpha, background.green);
    rgba[2] = over(rgba[2], alpha, background.blue);
    rgba[3] = 255;
}

uint32_t argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | b;
}

struct ImageFree {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, ImageFree>;

}  // namespace

std::string_view fitName(Fit fit) {
    for (auto [value, name] : FIT_NAMES) {
        if (value == fit)
            return name;
    }
    return "exact";
}

// The match is exact, case included; an unknown word gives nullopt for the caller to report.
std::optional<Fit> fitNamed(std::string_view name) {
    for (auto [value, known] : FIT_NAMES) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}

bool hasTransparency(const png::Image& image) {
    // The alphas together, with no test a pixel.
    uint8_t all = 255;
    for (size_t p = 3; p < image.rgba.size(); p += 4)
        all &= image.rgba[p];
    // The AND stays 255 only while each alpha is 255, so a single 254 is enough. A picture without
    // pixels counts as opaque.
    return all != 255;
}

void compositeOver(png::Image& image, Rgb8 background) {
    for (size_t p = 0; p < image.rgba.size(); p += 4)
        layOver(&image.rgba[p], background);
    for (std::array<uint8_t, 4>& entry : image.palette)
        layOver(entry.data(), background);
}

png::Image fitToScreen(const png::Image& image, Fit fit, Rgb8 background) {
    const double width = image.width, height = image.height;
    // A 1280 x 720 picture gives 0.5 across and 0.667 down: cover takes 0.667 for both, contain
    // takes 0.5, stretch keeps the two apart. Width and height must not be zero.
    double scaleX = SCREEN_WIDTH / width, scaleY = SCREEN_HEIGHT / height;
    if (fit == Fit::cover)
        scaleX = scaleY = std::max(scaleX, scaleY);
    else if (fit == Fit::contain)
        scaleX = scaleY = std::min(scaleX, scaleY);
    else if (fit == Fit::exact)
        scaleX = scaleY = 1;
    // The scaled picture, centred; for cover it overhangs, for contain the
    // bars are what it leaves.
    const double left = (SCREEN_WIDTH - width * scaleX) / 2;
    // In that example cover is 853.3 wide, so left is -106.7; contain is 360 high, so top is 60.
    const double top = (SCREEN_HEIGHT - height * scaleY) / 2;

    // pixman works on premultiplied alpha.
    std::vector<uint32_t> source(static_cast<size_t>(image.width) * image.height);
    for (size_t p = 0; p < source.size(); ++p) {
        const uint8_t* c = &image.rgba[p * 4];
        source[p] = argb(c[3], over(c[0], c[3], 0), over(c[1], c[3], 0), over(c[2], c[3], 0));
    }
    // The background is there first and opaque, so bars need no drawing of their own.
    std::vector<uint32_t> screen(static_cast<size_t>(PICTURE_SIZE),
                                 argb(255, background.red, background.green, background.blue));
    // pixman works directly in these vectors, so they must not be resized and must outlive the
    // images; declared earlier, they are destroyed later.
    PixmanImage from(pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(image.width),
                                              static_cast<int>(image.height), source.data(),
                                              static_cast<int>(image.width * 4)));
    PixmanImage to(pixman_image_create_bits(PIXMAN_a8r8g8b8, SCREEN_WIDTH, SCREEN_HEIGHT,
                                            screen.data(), SCREEN_WIDTH * 4));
    if (!from || !to)
        throw std::bad_alloc();

    // From a screen pixel to the picture's: the inverse of scale, then move.
    pixman_f_transform inverse{};
    pixman_f_transform_init_identity(&inverse);
    // Screen column x shows picture column (x - left) / scaleX. In the cover example column 0
    // shows 106.7 / 0.667 = 160, so 160 columns are lost on each side.
    inverse.m[0][0] = 1 / scaleX;
    inverse.m[0][2] = -left / scaleX;
    inverse.m[1][1] = 1 / scaleY;
    inverse.m[1][2] = -top / scaleY;
    pixman_transform transform;
    pixman_transform_from_pixman_f_transform(&transform, &inverse);
    pixman_image_set_transform(from.get(), &transform);
    // Edge pixels repeat outward, so that the border is not faded into the
    // background; only the picture's own rectangle is drawn.
    pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);
    // Cubic reconstruction for enlarging; each screen pixel averages the
    // picture pixels it covers when shrinking, so fine detail does not alias.
    int parameterCount = 0;
    // The scales passed are picture pixels per screen pixel, held to at least 1: halving gives 2,
    // enlarging gives 1. The two 4s are bits of subpixel position, 16 filter phases each way.
    std::unique_ptr<pixman_fixed_t, decltype(&std::free)> parameters(
        pixman_filter_create_separable_convolution(
            &parameterCount, pixman_double_to_fixed(std::max(1.0, 1 / scaleX)),
            pixman_double_to_fixed(std::max(1.0, 1 / scaleY)), PIXMAN_KERNEL_CUBIC,
            PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4),
        &std::free);
    if (!parameters)
        throw std::bad_alloc();
    pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters.get(),
                            parameterCount);

    // The rectangle to draw, clipped to the screen: columns 0 to 640 for cover in the example,
    // rows 60 to 420 for contain. Without it the repeated edge pixels would run into the bars.
    int x0 = std::max(0, static_cast<int>(std::lround(left)));
    int y0 = std::max(0, static_cast<int>(std::lround(top)));
    int x1 = std::min(SCREEN_WIDTH, static_cast<int>(std::lround(left + width * scaleX)));
    int y1 = std::min(SCREEN_HEIGHT, static_cast<int>(std::lround(top + height * scaleY)));
    // The source offset equals the destination's because the transform already takes screen
    // coordinates.
    pixman_image_composite32(PIXMAN_OP_OVER, from.get(), nullptr, to.get(), x0, y0, 0, 0, x0, y0,
                             x1 - x0, y1 - y0);

    png::Image out;
    out.width = SCREEN_WIDTH;
    out.height = SCREEN_HEIGHT;
    out.rgba.resize(static_cast<size_t>(PICTURE_SIZE) * 4);
    for (size_t p = 0; p < screen.size(); ++p) {
        // Over an opaque background everything is opaque: no division.
        out.rgba[p * 4 + 0] = static_cast<uint8_t>(screen[p] >> 16);
        out.rgba[p * 4 + 1] = static_cast<uint8_t>(screen[p] >> 8);
        out.rgba[p * 4 + 2] = static_cast<uint8_t>(screen[p]);
        out.rgba[p * 4 + 3] = 255;
    }
    return out;
}

}  // namespace pack
