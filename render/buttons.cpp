#include "render/buttons.h"

#include "app/frame_buffers.h"
#include "content/page_model.h"
#include "render/text.h"

namespace {

constexpr int32_t PIECE_WIDTH = 8;
constexpr int32_t PIECE_HEIGHT = 16;
constexpr int32_t LEFT_END = 0;
constexpr int32_t RIGHT_END = 1;
constexpr int32_t MIDDLE = 2;

// Value 0 leaves the picture as it is; 1 to 3 name a shade table. Larger values
// name none and leave the pixel as it is too.
constexpr uint8_t LAST_PIECE_TABLE = 3;

bool pieceInFrame(int32_t x, int32_t y) {
    return x >= 0 && x <= SCREEN_WIDTH - PIECE_WIDTH && y >= 0 && y <= SCREEN_HEIGHT - PIECE_HEIGHT;
}

// Branch-free, since piece values are picture noise to a branch predictor:
// the lookup is made in a table whatever the value, and kept only when the
// value names one.
void shadePixel(uint8_t& pixel, uint8_t value) {
    const uint8_t old = pixel;
    const uint8_t shaded = shadeTables.tables[value & LAST_PIECE_TABLE][old];
    const bool namesTable = value != 0 && value <= LAST_PIECE_TABLE;
    pixel = namesTable ? shaded : old;
}

}  // namespace

void drawButtonPiece(int32_t x, int32_t y, int32_t piece) {
    const uint8_t* values = buttonPieces.pieces[piece];
    uint8_t* frame = compositionBuffer->pixels;
    if (pieceInFrame(x, y)) {
        uint8_t* line = frame + y * SCREEN_WIDTH + x;
        for (int32_t r = 0; r < PIECE_HEIGHT; ++r, line += SCREEN_WIDTH, values += PIECE_WIDTH) {
            for (int32_t k = 0; k < PIECE_WIDTH; ++k) {
                shadePixel(line[k], values[k]);
            }
        }
        return;
    }
    // Partly or wholly outside the frame: only the pixels inside are drawn.
    for (int32_t r = 0; r < PIECE_HEIGHT; ++r, values += PIECE_WIDTH) {
        int32_t py = y + r;
        if (py < 0 || py >= SCREEN_HEIGHT) {
            continue;
        }
        for (int32_t k = 0; k < PIECE_WIDTH; ++k) {
            int32_t px = x + k;
            if (px >= 0 && px < SCREEN_WIDTH) {
                shadePixel(frame[py * SCREEN_WIDTH + px], values[k]);
            }
        }
    }
}

void drawButtons() {
    for (int32_t i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        if (h.kind != BUTTON_KIND) {
            continue;
        }
        const int32_t n = h.labelLength;
        drawButtonPiece(h.x1, h.y1, LEFT_END);
        drawButtonPiece(h.x1 + PIECE_WIDTH + PIECE_WIDTH * n, h.y1, RIGHT_END);
        for (int32_t j = 0; j < n; ++j) {
            drawButtonPiece(h.x1 + PIECE_WIDTH + PIECE_WIDTH * j, h.y1, MIDDLE);
        }
        // The label sits on the cell grid: >> rounds toward minus infinity.
        textCursor.column = static_cast<int16_t>((h.x1 >> 3) + 1);
        textCursor.row = static_cast<int16_t>(h.y1 >> 4);
        drawLabel(&h.labelLength);
    }
}
