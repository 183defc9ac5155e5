#include "tools/pack/inspect/sheet_drawing.h"

#include <algorithm>
#include <string>

namespace inspect {
namespace {

constexpr int DIGIT_WIDTH = 3;
constexpr int DIGIT_HEIGHT = 5;
constexpr int CELL_WIDTH = DIGIT_WIDTH + 1;

// Rows of 3 bits, bit 2 leftmost; index 10 is the minus sign.
constexpr uint8_t DIGITS[11][DIGIT_HEIGHT] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},
};

}  // namespace

Canvas::Canvas(int width, int height, Colour background)
    : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3) {
    fill(0, 0, width, height, background);
}

void Canvas::set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    put(x, y, c);
}

void Canvas::fill(int left, int top, int width, int height, Colour c) {
    // Cut to the canvas once, rather than each pixel tested as set does.
    const int x0 = std::max(left, 0);
    const int x1 = std::min(left + width, width_);
    for (int y = std::max(top, 0); y < std::min(top + height, height_); ++y) {
        for (int x = x0; x < x1; ++x) {
            put(x, y, c);
        }
    }
}

void Canvas::outline(int left, int top, int width, int height, Colour c) {
    if (width <= 0 || height <= 0) {
        return;
    }
    fill(left, top, width, 1, c);
    fill(left, top + height - 1, width, 1, c);
    fill(left, top, 1, height, c);
    fill(left + width - 1, top, 1, height, c);
}

void Canvas::reduced(int left, int top, const std::vector<uint8_t>& frame, int frameWidth,
                     int frameHeight, int factor) {
    int area = factor * factor;
    for (int y = 0; y < frameHeight / factor; ++y) {
        for (int x = 0; x < frameWidth / factor; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    size_t at =
                        (static_cast<size_t>(y * factor + dy) * frameWidth + x * factor + dx) * 3;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += frame[at + static_cast<size_t>(c)];
                    }
                }
            }
            set(left + x, top + y,
                Colour{static_cast<uint8_t>(sum[0] / area), static_cast<uint8_t>(sum[1] / area),
                       static_cast<uint8_t>(sum[2] / area)});
        }
    }
}

int Canvas::numberWidth(int value, int scale) {
    return static_cast<int>(std::to_string(value).size()) * CELL_WIDTH * scale - scale;
}

int Canvas::number(int left, int top, int value, int scale, Colour c) {
    int x = left;
    for (char ch : std::to_string(value)) {
        const uint8_t* rows = DIGITS[ch == '-' ? 10 : ch - '0'];
        for (int r = 0; r < DIGIT_HEIGHT; ++r) {
            for (int b = 0; b < DIGIT_WIDTH; ++b) {
                if (rows[r] & (4 >> b)) {
                    fill(x + b * scale, top + r * scale, scale, scale, c);
                }
            }
        }
        x += CELL_WIDTH * scale;
    }
    return x - left - scale;
}

}  // namespace inspect
