// The contact sheet's canvas: boxes and reduced frames cut to its edges.
#include "tools/pack/inspect/sheet_drawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using inspect::Canvas;
using inspect::Colour;

std::vector<uint8_t> pixelAt(const Canvas& canvas, int x, int y) {
    const auto at = canvas.rgb().begin() + (y * canvas.width() + x) * 3;
    return {at, at + 3};
}

// Each cell of the canvas, as a letter: '.' background, 'f' the fill.
std::string cells(const Canvas& canvas, Colour fill) {
    std::string out;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const bool filled =
                pixelAt(canvas, x, y) == std::vector<uint8_t>{fill.red, fill.green, fill.blue};
            out += filled ? 'f' : '.';
        }
        out += '\n';
    }
    return out;
}

TEST(Canvas, FillsOnlyWhereABoxMeetsTheCanvas) {
    constexpr Colour BACKGROUND{1, 2, 3}, FILL{200, 100, 50};
    const struct {
        const char* name;
        int left, top, width, height;
        const char* expected;
    } cases[] = {
        {"inside", 1, 1, 2, 2, "....\n.ff.\n.ff.\n"},
        {"over the top left", -2, -1, 3, 2, "f...\n....\n....\n"},
        {"over the bottom right", 2, 1, 9, 9, "....\n..ff\n..ff\n"},
        {"wholly outside", 4, 0, 2, 2, "....\n....\n....\n"},
        {"empty", 1, 1, 0, 5, "....\n....\n....\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 3, BACKGROUND);
        canvas.fill(c.left, c.top, c.width, c.height, FILL);
        EXPECT_EQ(cells(canvas, FILL), c.expected);
    }
}

// A 6 x 4 frame reduced by 2 is 3 x 2 boxes, each the average of its four
// pixels, put at the position asked and cut to the canvas.
TEST(Canvas, ReducesAFrameToTheAverageOfEachBoxCutToTheCanvas) {
    std::vector<uint8_t> frame(6 * 4 * 3);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &frame[(y * 6 + x) * 3];
            p[0] = static_cast<uint8_t>(10 * x + y);  // box (bx, by): 20 bx + 5 + 2 by + 0.5
            p[1] = static_cast<uint8_t>(100 + (x + y) % 2 * 4);  // 102 in every box
            p[2] = 255;
        }
    }
    Canvas canvas(3, 3, Colour{0, 0, 0});
    canvas.reduced(-1, 1, frame, 6, 4, 2);  // box column 0 falls off the left
    EXPECT_EQ(pixelAt(canvas, 0, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(pixelAt(canvas, 0, 1), (std::vector<uint8_t>{25, 102, 255}));  // box (1, 0)
    EXPECT_EQ(pixelAt(canvas, 1, 1), (std::vector<uint8_t>{45, 102, 255}));  // box (2, 0)
    EXPECT_EQ(pixelAt(canvas, 0, 2), (std::vector<uint8_t>{27, 102, 255}));  // box (1, 1)
    EXPECT_EQ(pixelAt(canvas, 1, 2), (std::vector<uint8_t>{47, 102, 255}));  // box (2, 1)
    EXPECT_EQ(pixelAt(canvas, 2, 1), (std::vector<uint8_t>{0, 0, 0}));       // past the frame
}

}  // namespace
