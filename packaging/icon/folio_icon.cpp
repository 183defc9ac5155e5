// Draws Folio's icon as SVG:
//   folio-icon OUTPUT.svg
// An open book on a 128 x 128 square: on the left page a night picture like
// the sample book's cover (sky, stars, a crescent, hills), on the right page
// lines of text in the viewer's two text colours and a button, with the
// pointer on it. Coordinates are computed here and written with one decimal,
// so every run writes the same file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "examples/tour/generator/canvas.h"

namespace {

using tour::hash;

constexpr float PI = 3.14159265f;

// The viewer's text colours: NORMAL_TEXT_COLOUR's light grey and
// MARKED_TEXT_COLOUR's amber in the sample book.
constexpr const char TEXT_GREY[] = "#d8d8d0";
constexpr const char MARKED_AMBER[] = "#f0b030";

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    std::string s = text;
    return s == "-0.0" ? "0.0" : s;
}

std::string point(float x, float y) {
    return number(x) + "," + number(y);
}

// The left page spans x 14..62 and the right 66..114; both y 26..102.
constexpr float PAGE_TOP = 26, PAGE_BOTTOM = 102;
constexpr float LEFT_PAGE_X = 14, RIGHT_PAGE_X = 66, PAGE_WIDTH = 48;

void book(std::ostream& svg) {
    // The cover behind the pages and the spine's shadow.
    svg << "  <rect x=\"8\" y=\"20\" width=\"112\" height=\"90\" rx=\"6\" fill=\"#5a3520\"/>\n";
    svg << "  <rect x=\"" << number(LEFT_PAGE_X - 2) << "\" y=\"" << number(PAGE_TOP - 2)
        << "\" width=\"" << number(2 * PAGE_WIDTH + 8) << "\" height=\""
        << number(PAGE_BOTTOM - PAGE_TOP + 6) << "\" rx=\"2\" fill=\"#efe6d2\"/>\n";
    svg << "  <rect x=\"62\" y=\"" << number(PAGE_TOP - 2) << "\" width=\"4\" height=\""
        << number(PAGE_BOTTOM - PAGE_TOP + 6) << "\" fill=\"#c9b994\"/>\n";
}

// The sky's gradient, top to bottom.
constexpr uint8_t SKY_TOP[3] = {0x04, 0x06, 0x16}, SKY_LOW[3] = {0x1c, 0x18, 0x46};

std::string hexColour(const uint8_t (&rgb)[3]) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    return text;
}

// The sky's colour at a height from 0 (top) to 1, for the disc that cuts the
// crescent out of the moon.
std::string skyAt(float t) {
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        rgb[i] = static_cast<uint8_t>(std::lround(SKY_TOP[i] + (SKY_LOW[i] - SKY_TOP[i]) * t));
    }
    return hexColour(rgb);
}

void nightPicture(std::ostream& svg) {
    const float x1 = LEFT_PAGE_X + 3, y1 = PAGE_TOP + 3;
    const float w = PAGE_WIDTH - 6, h = PAGE_BOTTOM - PAGE_TOP - 6;
    svg << "  <rect x=\"" << number(x1) << "\" y=\"" << number(y1) << "\" width=\"" << number(w)
        << "\" height=\"" << number(h) << "\" fill=\"url(#sky)\"/>\n";
    // Stars where the hash is high, in the upper half.
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 10; ++gx) {
            if (hash(gx, gy, 1) > 0.8f) {
                float sx = x1 + 2 + gx * (w - 4) / 10 + hash(gx, gy, 2) * 3;
                float sy = y1 + 2 + gy * (h / 2) / 8 + hash(gx, gy, 3) * 2;
                svg << "  <circle cx=\"" << number(sx) << "\" cy=\"" << number(sy)
                    << "\" r=\"0.6\" fill=\"#fffae6\"/>\n";
            }
        }
    }
    // The crescent: the moon less a disc of sky.
    const float mx = x1 + w * 0.7f, my = y1 + h * 0.28f;
    svg << "  <circle cx=\"" << number(mx) << "\" cy=\"" << number(my)
        << "\" r=\"6.5\" fill=\"#faf4d6\"/>\n";
    svg << "  <circle cx=\"" << number(mx + 3) << "\" cy=\"" << number(my - 2)
        << "\" r=\"6\" fill=\"" << skyAt((my - 2 - y1) / h) << "\"/>\n";
    // Two rows of hills, the same waves as the cover's, dark on the sky.
    const char* hillColours[2] = {"#0e0e22", "#020208"};
    for (int layer = 0; layer < 2; ++layer) {
        std::string path = "M";
        path += point(x1, y1 + h);
        for (int step = 0; step <= 24; ++step) {
            float x = x1 + w * step / 24.0f;
            float screenX = step * 640 / 24.0f;  // where the cover's wave stands
            float top = 330 + layer * 60 +
                        30 * std::sin(screenX / (90.0f - layer * 30) + layer * 2) +
                        14 * std::sin(screenX / 23.0f + layer);
            path += " L";
            path += point(x, y1 + h * top / 480.0f);
        }
        path += " L";
        path += point(x1 + w, y1 + h);
        path += " Z";
        svg << "  <path d=\"" << path << "\" fill=\"" << hillColours[layer] << "\"/>\n";
    }
}

void textPage(std::ostream& svg) {
    const float x1 = RIGHT_PAGE_X + 4;
    svg << "  <rect x=\"" << number(RIGHT_PAGE_X + 1) << "\" y=\"" << number(PAGE_TOP + 1)
        << "\" width=\"" << number(PAGE_WIDTH - 4) << "\" height=\""
        << number(PAGE_BOTTOM - PAGE_TOP - 2) << "\" fill=\"#202430\"/>\n";
    // Lines of words of repeatable lengths; one word of the second line marked.
    for (int line = 0; line < 5; ++line) {
        float x = x1;
        const float y = PAGE_TOP + 6 + line * 7;
        for (int word = 0; x < RIGHT_PAGE_X + PAGE_WIDTH - 10; ++word) {
            float length = 4 + std::floor(hash(word, line, 4) * 9);
            length = std::fmin(length, RIGHT_PAGE_X + PAGE_WIDTH - 5 - x);
            const char* colour = line == 1 && word == 1 ? MARKED_AMBER : TEXT_GREY;
            svg << "  <rect x=\"" << number(x) << "\" y=\"" << number(y) << "\" width=\""
                << number(length) << "\" height=\"3\" rx=\"1\" fill=\"" << colour << "\"/>\n";
            x += length + 2.5f;
        }
    }
    // A button: highlight above, shadow below, face between.
    const float bx = x1 + 6, by = PAGE_BOTTOM - 24, bw = 30, bh = 11;
    svg << "  <rect x=\"" << number(bx) << "\" y=\"" << number(by) << "\" width=\"" << number(bw)
        << "\" height=\"" << number(bh) << "\" rx=\"3\" fill=\"#14161c\"/>\n";
    svg << "  <rect x=\"" << number(bx) << "\" y=\"" << number(by) << "\" width=\""
        << number(bw - 1) << "\" height=\"" << number(bh - 1) << "\" rx=\"3\" fill=\"#8a90a0\"/>\n";
    svg << "  <rect x=\"" << number(bx + 1) << "\" y=\"" << number(by + 1) << "\" width=\""
        << number(bw - 3) << "\" height=\"" << number(bh - 3)
        << "\" rx=\"2.5\" fill=\"#505666\"/>\n";
    svg << "  <rect x=\"" << number(bx + 5) << "\" y=\"" << number(by + 4) << "\" width=\""
        << number(bw - 11) << "\" height=\"2.5\" rx=\"1\" fill=\"" << TEXT_GREY << "\"/>\n";
}

// The pointer: the arrow of a mouse pointer, tip on the button, turned a
// little, outlined so it stands out on any page.
void pointer(std::ostream& svg) {
    const float tipX = 98, tipY = 84;
    const float outline[][2] = {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}};
    const float turn = -12 * PI / 180;
    std::string path;
    for (const auto& p : outline) {
        float x = tipX + p[0] * std::cos(turn) - p[1] * std::sin(turn);
        float y = tipY + p[0] * std::sin(turn) + p[1] * std::cos(turn);
        path += path.empty() ? "M" : " L";
        path += point(x, y);
    }
    svg << "  <path d=\"" << path
        << " Z\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1.5\" "
           "stroke-linejoin=\"round\"/>\n";
}

std::string drawIcon() {
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
           "viewBox=\"0 0 128 128\">\n"
           "  <title>Folio</title>\n"
           "  <defs>\n"
           "    <linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
           "      <stop offset=\"0\" stop-color=\""
        << hexColour(SKY_TOP)
        << "\"/>\n"
           "      <stop offset=\"1\" stop-color=\""
        << hexColour(SKY_LOW)
        << "\"/>\n"
           "    </linearGradient>\n"
           "  </defs>\n";
    book(svg);
    nightPicture(svg);
    textPage(svg);
    pointer(svg);
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: folio-icon OUTPUT.svg\n", stderr);
        return 2;
    }
    const std::string path = argv[1];
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << drawIcon();
        if (!out.flush()) {
            std::fprintf(stderr, "folio-icon: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "folio-icon: cannot write %s\n", path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
