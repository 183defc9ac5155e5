#include "render/buttons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "composition_fixture.h"
#include "content/page_model.h"
#include "render/text.h"

using composition_test::CompositionTest;
using composition_test::shadeOf;

namespace {

// Remaps a rectangle of an expected frame through shade table t, clipped to
// the frame.
void shadeRect(FrameBuffer& expected, int32_t left, int32_t top, int32_t width, int32_t t) {
    for (int32_t y = top; y < top + 16; ++y) {
        for (int32_t x = left; x < left + width; ++x) {
            if (x >= 0 && x < 640 && y >= 0 && y < 480) {
                uint8_t& pixel = expected.pixels[y * 640 + x];
                pixel = shadeOf(t, pixel);
            }
        }
    }
}

Hotspot button(int16_t x1, int16_t y1, uint8_t labelLength, int16_t kind = BUTTON_KIND) {
    Hotspot h{};
    h.kind = kind;
    h.x1 = x1;
    h.y1 = y1;
    h.labelLength = labelLength;
    for (int32_t i = 0; i < MAX_LABEL; ++i) {
        h.label[i] = static_cast<uint8_t>('A' + i % 26);
    }
    return h;
}

void setHotspots(const std::vector<Hotspot>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        hotspots[i] = records[i];
    }
    hotspotCount = static_cast<int16_t>(records.size());
}

TEST_F(CompositionTest, PieceValuesPickShadeTablesOneToThreeAndOthersLeaveThePicture) {
    const uint8_t values[] = {0, 1, 2, 3, 4, 255};
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            buttonPieces.pieces[p][i] = values[(i + p) % 6];
        }
    }
    auto expected = snapshot();
    const int32_t origins[3][2] = {{0, 0}, {301, 77}, {632, 464}};
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        auto [x, y] = origins[p];
        drawButtonPiece(x, y, p);
        for (int32_t r = 0; r < 16; ++r) {
            for (int32_t k = 0; k < 8; ++k) {
                uint8_t v = buttonPieces.pieces[p][r * 8 + k];
                uint8_t& pixel = expected->pixels[(y + r) * 640 + x + k];
                if (v >= 1 && v <= 3) {
                    pixel = shadeOf(v, pixel);
                }
            }
        }
    }
    expectFrame(*expected);
}

// Pieces and glyphs that fill their cells, so each part of a button is a
// rectangle remapped through its own table.
class ButtonTest : public CompositionTest {
  protected:
    void SetUp() override {
        CompositionTest::SetUp();
        std::memset(buttonPieces.pieces[0], 1, BUTTON_PIECE_SIZE);  // left end: table 1
        std::memset(buttonPieces.pieces[1], 2, BUTTON_PIECE_SIZE);  // right end: table 2
        std::memset(buttonPieces.pieces[2], 3, BUTTON_PIECE_SIZE);  // middle: table 3
        std::memset(font->glyphs, 0xFF, sizeof font->glyphs);
        buildGlyphMasks();
    }

    // A button as its parts should lie, in the order they are drawn.
    static void paintButton(FrameBuffer& expected, int32_t x1, int32_t y1, int32_t n,
                            int32_t labelX, int32_t labelY) {
        shadeRect(expected, x1, y1, 8, 1);
        shadeRect(expected, x1 + 8 + 8 * n, y1, 8, 2);
        shadeRect(expected, x1 + 8, y1, 8 * n, 3);
        shadeRect(expected, labelX, labelY, 8 * n, 0);
    }
};

TEST_F(ButtonTest, ButtonsLieWhereTheirCornerAndLabelLengthPutThem) {
    struct Case {
        int16_t x1, y1;
        uint8_t n;
        int32_t rightEndX, labelX, labelY;
    };
    const Case cases[] = {
        {100, 50, 2, 124, 104, 48},  // off the cell grid: the label sits on it
        {5, 0, 3, 37, 8, 0},         // label 5 pixels left of the first middle piece
        {40, 16, 3, 72, 48, 16},     // on the grid: the label covers the middle
        {200, 100, 6, 256, 208, 96}, {64, 32, 0, 72, 72, 32},  // no middle piece, no glyph
    };
    for (const Case& c : cases) {
        SetUp();
        auto expected = snapshot();
        setHotspots({button(c.x1, c.y1, c.n)});
        drawButtons();

        shadeRect(*expected, c.x1, c.y1, 8, 1);
        shadeRect(*expected, c.rightEndX, c.y1, 8, 2);
        shadeRect(*expected, c.x1 + 8, c.y1, c.rightEndX - c.x1 - 8, 3);
        shadeRect(*expected, c.labelX, c.labelY, 8 * c.n, 0);
        SCOPED_TRACE(testing::Message() << "button at " << c.x1 << ", " << c.y1);
        expectFrame(*expected);
        EXPECT_EQ(textCursor.column, c.labelX / 8 + c.n);
        EXPECT_EQ(textCursor.row, c.labelY / 16);
    }
}

TEST_F(ButtonTest, OverlappingButtonsRemapInRecordOrderAndOnlyButtonsAreDrawn) {
    setHotspots(
        {button(100, 50, 2), button(0, 0, 40, 1), button(112, 58, 3), button(300, 300, 5, -1)});
    auto expected = snapshot();
    drawButtons();
    paintButton(*expected, 100, 50, 2, 104, 48);
    paintButton(*expected, 112, 58, 3, 120, 48);
    expectFrame(*expected);
    // After the last label drawn, not after the invisible hotspot behind it.
    EXPECT_EQ(textCursor.column, 15 + 3);
    EXPECT_EQ(textCursor.row, 3);
}

TEST_F(ButtonTest, PagesWithoutButtonsDrawNothing) {
    const std::vector<std::vector<Hotspot>> pages = {
        {}, {button(10, 10, 7, 1), button(20, 20, 200, 2), button(30, 30, 0, -5)}};
    for (const auto& page : pages) {
        SetUp();
        auto expected = snapshot();
        setHotspots(page);
        textCursor = {33, 44};
        drawButtons();
        SCOPED_TRACE(page.size());
        expectFrame(*expected);
        EXPECT_EQ(textCursor.column, 33);
        EXPECT_EQ(textCursor.row, 44);
    }
}

TEST_F(ButtonTest, ButtonsLeavingTheFrameAreClippedPixelByPixel) {
    struct Case {
        int16_t x1, y1;
        uint8_t n;
    };
    const Case cases[] = {
        {-4, -8, 2},         {-20, 200, 4},      {630, 100, 1},  {600, 470, 3},
        {0, 464, 79},        {-1, 465, 79},      {5, -15, 0},    {639, 479, 2},
        {-32768, -32768, 5}, {32767, 32767, 79}, {-600, 10, 79}, {320, -16, 6},
    };
    for (const Case& c : cases) {
        SetUp();
        auto expected = snapshot();
        setHotspots({button(c.x1, c.y1, c.n)});
        drawButtons();
        paintButton(*expected, c.x1, c.y1, c.n, 8 * ((c.x1 >> 3) + 1), 16 * (c.y1 >> 4));
        SCOPED_TRACE(testing::Message() << "button at " << c.x1 << ", " << c.y1);
        expectFrame(*expected);
    }
}

// Every value a piece may hold, inside the frame and across its edges: the
// pieces of a whole button obey the same rule as one piece alone.
TEST_F(ButtonTest, ButtonPiecesOfEveryValueShadeOnlyThroughTablesOneToThree) {
    const uint8_t values[] = {0, 1, 2, 3, 4, 7, 128, 255, 3, 2, 1};
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            buttonPieces.pieces[p][i] = values[(i * 5 + p) % 11];
        }
    }
    auto expected = snapshot();
    const auto shadePiece = [&expected](int32_t x, int32_t y, int32_t p) {
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            const int32_t px = x + i % 8, py = y + i / 8;
            const uint8_t v = buttonPieces.pieces[p][i];
            if (px >= 0 && px < 640 && py >= 0 && py < 480 && v >= 1 && v <= 3) {
                uint8_t& pixel = expected->pixels[py * 640 + px];
                pixel = shadeOf(v, pixel);
            }
        }
    };
    const Hotspot inside = button(100, 50, 3), across = button(-4, 470, 2);
    setHotspots({inside, across});
    drawButtons();
    for (const Hotspot& h : {inside, across}) {
        shadePiece(h.x1, h.y1, 0);
        shadePiece(h.x1 + 8 + 8 * h.labelLength, h.y1, 1);
        for (int32_t j = 0; j < h.labelLength; ++j) {
            shadePiece(h.x1 + 8 + 8 * j, h.y1, 2);
        }
        shadeRect(*expected, 8 * ((h.x1 >> 3) + 1), 16 * (h.y1 >> 4), 8 * h.labelLength, 0);
    }
    expectFrame(*expected);
}

// A button drawn the plain way, a pixel at a time: every piece pixel through
// the table its value names, then every set bit of the label through table 0;
// pixels off the frame and label cells off the grid left out.
void paintButtonPlainly(FrameBuffer& expected, const Hotspot& h) {
    const auto inFrame = [](int32_t x, int32_t y) {
        return x >= 0 && x < 640 && y >= 0 && y < 480;
    };
    const int32_t n = h.labelLength;
    for (int32_t j = 0; j < n + 2; ++j) {
        const int32_t piece = j == 0 ? 0 : j == n + 1 ? 1 : 2;
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            const int32_t x = h.x1 + 8 * j + i % 8, y = h.y1 + i / 8;
            const uint8_t v = buttonPieces.pieces[piece][i];
            if (inFrame(x, y) && v >= 1 && v <= 3) {
                uint8_t& pixel = expected.pixels[y * 640 + x];
                pixel = shadeOf(v, pixel);
            }
        }
    }
    const int32_t column = (h.x1 >> 3) + 1, row = h.y1 >> 4;
    for (int32_t j = 0; j < n; ++j) {
        if (column + j < 0 || column + j >= 80 || row < 0 || row >= 30) {
            continue;
        }
        for (int32_t r = 0; r < 16; ++r) {
            for (int32_t k = 0; k < 8; ++k) {
                if ((font->glyphs[h.label[j]][r] >> (7 - k)) & 1) {
                    uint8_t& pixel = expected.pixels[(row * 16 + r) * 640 + (column + j) * 8 + k];
                    pixel = shadeOf(0, pixel);
                }
            }
        }
    }
}

// Buttons at every placement against the cell grid (eight columns by sixteen
// rows of offsets), overlapping, and across every edge, over pieces of every
// value and a font of uneven glyphs, against the plain drawing.
TEST_F(CompositionTest, ButtonsMatchThePlainDrawingAtEveryPlacement) {
    std::mt19937 random(23);
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            const uint32_t pick = random() % 8;
            buttonPieces.pieces[p][i] = static_cast<uint8_t>(pick < 6 ? pick : 200 + pick);
        }
    }
    Font uneven;
    for (auto& glyph : uneven.glyphs) {
        for (auto& row : glyph) {
            row = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
        }
    }
    std::vector<std::vector<Hotspot>> pages;
    for (int16_t dy = 0; dy < 16; ++dy) {
        for (int16_t dx = 0; dx < 8; ++dx) {
            pages.push_back(
                {button(static_cast<int16_t>(200 + dx), static_cast<int16_t>(160 + dy), 6),
                 button(static_cast<int16_t>(236 - dx), static_cast<int16_t>(170 - dy), 3)});
        }
    }
    const int16_t edges[][3] = {{-3, -5, 4},  {-17, 470, 7}, {630, -9, 2}, {633, 471, 0},
                                {-9, 100, 1}, {600, 465, 9}, {3, 479, 79}, {-700, 0, 79}};
    for (const auto& [x1, y1, n] : edges) {
        pages.push_back({button(x1, y1, static_cast<uint8_t>(n))});
    }
    for (const std::vector<Hotspot>& page : pages) {
        SetUp();
        *font = uneven;
        buildGlyphMasks();
        std::vector<Hotspot> buttons = page;
        for (Hotspot& h : buttons) {
            for (uint8_t& g : h.label) {
                g = static_cast<uint8_t>(random());
            }
        }
        auto expected = snapshot();
        setHotspots(buttons);
        drawButtons();
        for (const Hotspot& h : buttons) {
            paintButtonPlainly(*expected, h);
        }
        SCOPED_TRACE(testing::Message() << "first button at " << page[0].x1 << ", " << page[0].y1);
        expectFrame(*expected);
    }
}

}  // namespace
