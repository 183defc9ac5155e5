/*
 * Converts 8-bit sRGB colours to Oklab by way of linear light and three cube-rooted cone
 * responses, and turns a lightness back into an 8-bit grey.
 */
#include "tools/pack/build/oklab.h"

#include <cmath>

namespace pack {
namespace {

float toLinear(uint8_t component) {
    float c = component / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Undoes toLinear's curve but stays within 0 to 1; the caller scales to 255.
float fromLinear(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

}  // namespace

Oklab toOklab(uint8_t red, uint8_t green, uint8_t blue) {
    float r = toLinear(red), g = toLinear(green), b = toLinear(blue);
    float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// An L outside 0 to 1 is clamped. L = 0.5 gives linear 0.125, then about 0.389, so grey 99.
uint8_t greyOfLightness(float L) {
    // For a grey, l = m = s = L, so the linear value is L cubed.
    float linear = L <= 0 ? 0 : L >= 1 ? 1 : L * L * L;
    return static_cast<uint8_t>(std::lround(fromLinear(linear) * 255.0f));
}

}  // namespace pack
