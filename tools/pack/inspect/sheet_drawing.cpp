#include "tools/pack/inspect/sheet_drawing.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/checked_range.h"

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

// Adds each run of factor pixels of an RGB row to its box's three sums. Every
// access is inside the row's wide * factor pixels, which the caller checks,
// and the sums' wide boxes.
FOLIO_UNCHECKED_LOOP void addBoxRow(const uint8_t* row, int wide, int factor, int* sums) {
    for (int x = 0; x < wide; ++x) {
        int red = 0, green = 0, blue = 0;
        for (int dx = 0; dx < factor; ++dx, row += 3) {
            red += row[0];
            green += row[1];
            blue += row[2];
        }
        sums[x * 3] += red;
        sums[x * 3 + 1] += green;
        sums[x * 3 + 2] += blue;
    }
}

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
    // Cut to the canvas once; the first row set pixel by pixel, the others
    // copied from it.
    const int x0 = std::max(left, 0);
    const int x1 = std::min(left + width, width_);
    const int y0 = std::max(top, 0);
    const int y1 = std::min(top + height, height_);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    for (int x = x0; x < x1; ++x) {
        put(x, y0, c);
    }
    const auto first = rgb_.begin() + (static_cast<ptrdiff_t>(y0) * width_ + x0) * 3;
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(x1 - x0) * 3;
    for (int y = y0 + 1; y < y1; ++y) {
        std::copy(first, first + rowBytes,
                  rgb_.begin() + (static_cast<ptrdiff_t>(y) * width_ + x0) * 3);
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
    // A row of boxes at a time: the frame's factor rows under it summed, then
    // each box's average put where it lands on the canvas.
    const int wide = frameWidth / factor;
    const int area = factor * factor;
    const int firstOnCanvas = std::max(0, -left);
    const int endOnCanvas = std::min(wide, width_ - left);
    std::vector<int> sums(static_cast<size_t>(wide) * 3);
    for (int y = 0; y < frameHeight / factor; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int dy = 0; dy < factor; ++dy) {
            const size_t start = static_cast<size_t>(y * factor + dy) * frameWidth * 3;
            const size_t bytes = static_cast<size_t>(wide) * factor * 3;
            platform::checkRange(frame.data() + start, bytes, platform::Access::read);
            addBoxRow(frame.data() + start, wide, factor, sums.data());
        }
        if (top + y < 0 || top + y >= height_) {
            continue;
        }
        for (int x = firstOnCanvas; x < endOnCanvas; ++x) {
            const int* sum = &sums[static_cast<size_t>(x) * 3];
            put(left + x, top + y,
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
