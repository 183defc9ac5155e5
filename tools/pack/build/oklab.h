// A perceptual colour space: distances in it follow what the eye sees, so
// "the nearest colour" and "lighter by a step" mean what they say.
#pragma once

#include <cstdint>

namespace pack {

struct Oklab {
    float L, a, b;  // L from 0 (black) to 1 (white)
};

// An sRGB colour of 8-bit components.
Oklab toOklab(uint8_t red, uint8_t green, uint8_t blue);

// The sRGB grey whose lightness is L (0 to 1).
uint8_t greyOfLightness(float L);

inline float distanceSquared(const Oklab& p, const Oklab& q) {
    float dL = p.L - q.L, da = p.a - q.a, db = p.b - q.b;
    return dL * dL + da * da + db * db;
}

}  // namespace pack
