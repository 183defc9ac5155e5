// Draws the pictures of the sample book (examples/tour) into a folder:
//   tour-pictures OUTPUT_FOLDER
// Seven true-colour pictures (dark, light, busy, and scenes) and one indexed
// picture whose palette avoids the entries the viewer keeps for itself.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "examples/tour/generator/canvas.h"
#include "tools/png/png_image.h"

namespace tour {
namespace {

constexpr float PI = 3.14159265f;

// The top rows where a page's text stands are darkened, so the text colours
// (a light grey and amber) read on a light or busy picture too.
void textBand(Canvas& c, int rows) {
    int bottom = rows * 16 + 8;
    c.paint(0, 0, Canvas::WIDTH, bottom + 24, Colour{10, 12, 20},
            [&](int, int y) { return y < bottom ? 0.72f : 0.72f * (1 - (y - bottom) / 24.0f); });
}

Canvas nightSky() {
    Canvas c;
    c.fill([](int x, int y) {
        Colour top{4, 6, 22}, low{28, 24, 70};
        Colour sky = mix(top, low, y / 480.0f);
        float star = hash(x, y, 1);
        if (star > 0.9985f)
            return mix(sky, Colour{255, 250, 230}, 0.6f + 0.4f * hash(x, y, 2));
        return sky;
    });
    c.disc(520, 230, 40, Colour{250, 244, 214});
    c.disc(538, 218, 38, Colour{14, 12, 40});  // the shadow that makes a crescent
    // Two rows of hills, black against the sky.
    for (int layer = 0; layer < 2; ++layer) {
        Colour hill = layer == 0 ? Colour{14, 14, 34} : Colour{2, 2, 8};
        c.paint(0, 250, 640, 480, hill, [&](int x, int y) {
            float top = 330 + layer * 60 + 30 * std::sin(x / (90.0f - layer * 30) + layer * 2) +
                        14 * std::sin(x / 23.0f + layer);
            return y + 0.5f - top;
        });
    }
    return c;
}

Canvas paleSky() {
    Canvas c;
    c.fill([](int x, int y) {
        Colour sky = mix(Colour{170, 205, 240}, Colour{250, 242, 222}, y / 480.0f);
        float cloud =
            valueNoise(x / 70.0f, y / 30.0f, 3) * 0.7f + valueNoise(x / 20.0f, y / 10.0f, 4) * 0.3f;
        return mix(sky, Colour{255, 255, 255}, std::clamp((cloud - 0.55f) * 2.2f, 0.0f, 0.8f));
    });
    c.disc(110, 300, 46, Colour{255, 248, 200});
    c.disc(110, 300, 70, Colour{255, 250, 220}, 0.25f);
    textBand(c, 7);
    return c;
}

Canvas plasma() {
    Canvas c;
    c.fill([](int x, int y) {
        float v = std::sin(x / 17.0f) + std::sin(y / 11.0f) + std::sin((x + y) / 23.0f) +
                  std::sin(std::hypot(x - 320.0f, y - 240.0f) / 9.0f);
        float checker = ((x / 24 + y / 24) % 2) ? 1.0f : 0.75f;
        return Colour{(0.5f + 0.5f * std::sin(v * PI)) * 255 * checker,
                      (0.5f + 0.5f * std::sin(v * PI + 2.1f)) * 255 * checker,
                      (0.5f + 0.5f * std::sin(v * PI + 4.2f)) * 255 * checker};
    });
    textBand(c, 6);
    return c;
}

// The left, middle and right doors of the door page, and where the hall's
// far end lies: the same rectangle as the middle door.
struct Door {
    int x1, y1, x2, y2;
};
constexpr Door DOORS[3] = {{80, 200, 200, 440}, {260, 200, 380, 440}, {440, 200, 560, 440}};

Canvas doors() {
    Canvas c;
    c.fill([](int x, int y) {
        // Brick: rows of 24, every other row shifted by half a brick.
        int row = y / 24, shift = (row % 2) * 32;
        bool mortar = y % 24 < 2 || (x + shift) % 64 < 2;
        Colour brick =
            mix(Colour{150, 70, 50}, Colour{120, 52, 40}, hash((x + shift) / 64, row, 5));
        return mortar ? Colour{190, 180, 160}
                      : mix(brick, Colour{0, 0, 0}, 0.15f * valueNoise(x / 9.0f, y / 9.0f, 6));
    });
    c.rect(0, 440, 640, 480, Colour{70, 60, 50});
    const Colour wood[3] = {{90, 60, 30}, {40, 80, 110}, {60, 100, 50}};
    for (int d = 0; d < 3; ++d) {
        const Door& door = DOORS[d];
        c.rect(door.x1 - 10, door.y1 - 10, door.x2 + 10, door.y2, Colour{220, 210, 190});
        c.paint(door.x1, door.y1, door.x2, door.y2, wood[d],
                [&](int x, int) { return 0.85f + 0.15f * std::sin(x * 0.9f); });
        c.rect(door.x1 + 12, door.y1 + 16, door.x2 - 12, door.y1 + 100, Colour{0, 0, 0}, 0.2f);
        c.rect(door.x1 + 12, door.y1 + 130, door.x2 - 12, door.y2 - 16, Colour{0, 0, 0}, 0.2f);
        c.disc(door.x2 - 20, (door.y1 + door.y2) / 2.0f, 6, Colour{230, 200, 90});
    }
    textBand(c, 5);
    return c;
}

Canvas hall() {
    Canvas c;
    const float cx = 320, cy = 300;
    c.fill([&](int x, int y) {
        float dx = (x - cx) / 320.0f, dy = (y - cy) / 240.0f;
        float depth = std::max(std::abs(dx), std::abs(dy));  // 0 far, 1 near
        Colour wall = mix(Colour{40, 30, 28}, Colour{200, 170, 130}, depth);
        bool floorTile =
            dy > std::abs(dx) && static_cast<int>(std::floor(1 / (depth + 0.02f) * 3)) % 2;
        if (dy > std::abs(dx))
            wall = floorTile ? mix(wall, Colour{20, 20, 20}, 0.5f) : wall;
        return wall;
    });
    // The far end: a bright doorway onto the garden.
    const Door& end = DOORS[1];
    c.rect(end.x1, end.y1, end.x2, end.y2, Colour{250, 240, 200});
    c.paint(end.x1, end.y1 + 120, end.x2, end.y2, Colour{70, 150, 60},
            [](int, int) { return 1.0f; });
    textBand(c, 7);
    return c;
}

Canvas garden() {
    Canvas c;
    c.fill([](int x, int y) {
        if (y < 200)
            return mix(Colour{110, 170, 235}, Colour{200, 225, 245}, y / 200.0f);
        float blade = valueNoise(x / 3.0f, y / 14.0f, 7);
        return mix(Colour{40, 120, 40}, Colour{110, 180, 60}, blade * (y - 200) / 280.0f + 0.2f);
    });
    const Colour petals[4] = {{230, 60, 80}, {250, 210, 60}, {240, 240, 250}, {170, 90, 220}};
    for (int f = 0; f < 40; ++f) {
        float x = 20 + hash(f, 1, 8) * 600, y = 230 + hash(f, 2, 8) * 230;
        float size = 4 + (y - 200) / 40.0f;
        const Colour& petal = petals[f % 4];
        for (int p = 0; p < 5; ++p) {
            float a = p * 2 * PI / 5;
            c.disc(x + std::cos(a) * size, y + std::sin(a) * size, size * 0.7f, petal);
        }
        c.disc(x, y, size * 0.5f, Colour{250, 190, 40});
    }
    return c;
}

Canvas wood() {
    Canvas c;
    c.fill([](int x, int y) {
        float grain =
            std::sin((y + 30 * valueNoise(x / 120.0f, y / 40.0f, 9)) / 5.0f) * 0.5f + 0.5f;
        int plank = y / 96;
        Colour base = mix(Colour{90, 55, 30}, Colour{130, 85, 45}, hash(plank, 0, 10));
        Colour out = mix(base, Colour{60, 35, 20}, grain * 0.5f);
        return y % 96 < 3 ? Colour{30, 18, 10} : out;
    });
    textBand(c, 9);
    return c;
}

// An indexed picture: a 6 x 6 x 6 colour cube at entries 0 to 215 and
// twelve greys at 216 to 227, so entries 228 to 255 stay unused.
void writeIndexedSwatches(const std::string& path) {
    std::vector<png::Rgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                   static_cast<uint8_t>(b * 51)});
    for (int k = 0; k < 12; ++k) {
        uint8_t v = static_cast<uint8_t>(k * 255 / 11);
        palette.push_back({v, v, v});
    }
    std::vector<uint8_t> pixels(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint8_t index;
            if (y < 112) {
                index = 216 + 1;  // a dark band for the text
            } else if (y >= 448) {
                index = static_cast<uint8_t>(216 + x * 12 / 640);  // the grey ramp
            } else {
                // 36 columns of 6 rows: red and green across, blue down.
                int column = x * 36 / 640, row = (y - 112) * 6 / 336;
                index = static_cast<uint8_t>((column / 6) * 36 + (column % 6) * 6 + row);
            }
            pixels[y * 640 + x] = index;
        }
    }
    png::writeIndexed(path, 640, 480, pixels, palette);
}

}  // namespace
}  // namespace tour

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tour-pictures OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    std::string folder = argv[1];
    struct Picture {
        const char* name;
        tour::Canvas (*draw)();
    };
    const Picture pictures[] = {{"night.png", tour::nightSky}, {"sky.png", tour::paleSky},
                                {"plasma.png", tour::plasma},  {"doors.png", tour::doors},
                                {"hall.png", tour::hall},      {"garden.png", tour::garden},
                                {"wood.png", tour::wood}};
    try {
        for (const Picture& p : pictures) {
            png::writeRgb(folder + "/" + p.name, tour::Canvas::WIDTH, tour::Canvas::HEIGHT,
                          p.draw().rgb());
        }
        tour::writeIndexedSwatches(folder + "/swatches.png");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tour-pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
