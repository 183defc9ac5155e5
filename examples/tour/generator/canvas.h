// A true-colour 640 x 480 drawing surface with the few shapes the tour's
// pictures are made of. Everything is computed from coordinates and a fixed
// hash, so every run draws the same pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tour {

struct Colour {
    float r, g, b;  // 0 to 255
};

inline Colour mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A repeatable value from 0 to 1 for a pair of integers.
inline float hash(int x, int y, uint32_t seed = 0) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}

// Smooth noise from the hash, for clouds, grass and wood.
inline float valueNoise(float x, float y, uint32_t seed) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float top = hash(xi, yi, seed) + (hash(xi + 1, yi, seed) - hash(xi, yi, seed)) * fx;
    float bottom =
        hash(xi, yi + 1, seed) + (hash(xi + 1, yi + 1, seed) - hash(xi, yi + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

class Canvas {
  public:
    static constexpr int WIDTH = 640, HEIGHT = 480;

    Canvas() : pixels_(WIDTH * HEIGHT, Colour{0, 0, 0}) {}

    Colour& at(int x, int y) { return pixels_[y * WIDTH + x]; }

    template <typename Shade>  // Colour(int x, int y)
    void fill(Shade shade) {
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                at(x, y) = shade(x, y);
    }

    // Blends colour over the pixels for which inside(x, y) gives a coverage
    // from 0 to 1, within the box.
    template <typename Coverage>
    void paint(int x1, int y1, int x2, int y2, const Colour& colour, Coverage inside) {
        for (int y = std::max(0, y1); y < std::min(HEIGHT, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(WIDTH, x2); ++x) {
                float c = std::clamp(inside(x, y), 0.0f, 1.0f);
                if (c > 0)
                    at(x, y) = mix(at(x, y), colour, c);
            }
    }

    void rect(int x1, int y1, int x2, int y2, const Colour& colour, float opacity = 1) {
        paint(x1, y1, x2, y2, colour, [&](int, int) { return opacity; });
    }

    void disc(float cx, float cy, float radius, const Colour& colour, float opacity = 1) {
        paint(static_cast<int>(cx - radius - 1), static_cast<int>(cy - radius - 1),
              static_cast<int>(cx + radius + 2), static_cast<int>(cy + radius + 2), colour,
              [&](int x, int y) {
                  float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                  return (radius + 0.5f - d) * opacity;
              });
    }

    // The picture as 8-bit RGB rows.
    std::vector<uint8_t> rgb() const {
        std::vector<uint8_t> out;
        out.reserve(pixels_.size() * 3);
        for (const Colour& c : pixels_) {
            for (float v : {c.r, c.g, c.b}) {
                out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))));
            }
        }
        return out;
    }

  private:
    std::vector<Colour> pixels_;
};

}  // namespace tour
