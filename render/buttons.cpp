#include "render/buttons.h"

#include <cstring>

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

// The page's piece tables with an identity in place of table 0 (the labels'),
// and the pieces with every value that names no table turned into 0: each
// piece pixel is then one lookup, whatever its value.
struct PieceRemap {
    uint8_t tables[4][256];
    uint8_t values[BUTTON_PIECE_COUNT][BUTTON_PIECE_SIZE];
};

void preparePieceRemap(PieceRemap& remap) {
    for (int32_t v = 0; v < 256; ++v) {
        remap.tables[0][v] = static_cast<uint8_t>(v);
    }
    for (int32_t t = 1; t <= LAST_PIECE_TABLE; ++t) {
        std::memcpy(remap.tables[t], shadeTables.tables[t], sizeof remap.tables[t]);
    }
    for (int32_t p = 0; p < BUTTON_PIECE_COUNT; ++p) {
        for (int32_t i = 0; i < BUTTON_PIECE_SIZE; ++i) {
            uint8_t v = buttonPieces.pieces[p][i];
            remap.values[p][i] = v <= LAST_PIECE_TABLE ? v : 0;
        }
    }
}

bool pieceInFrame(int32_t x, int32_t y) {
    return x >= 0 && x <= SCREEN_WIDTH - PIECE_WIDTH && y >= 0 && y <= SCREEN_HEIGHT - PIECE_HEIGHT;
}

void drawPiece(const PieceRemap& remap, int32_t x, int32_t y, int32_t piece) {
    const uint8_t* values = remap.values[piece];
    uint8_t* frame = compositionBuffer->pixels;
    if (pieceInFrame(x, y)) {
        uint8_t* line = frame + y * SCREEN_WIDTH + x;
        for (int32_t r = 0; r < PIECE_HEIGHT; ++r, line += SCREEN_WIDTH, values += PIECE_WIDTH) {
            for (int32_t k = 0; k < PIECE_WIDTH; ++k) {
                line[k] = remap.tables[values[k]][line[k]];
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
                uint8_t& pixel = frame[py * SCREEN_WIDTH + px];
                pixel = remap.tables[values[k]][pixel];
            }
        }
    }
}

}  // namespace

void drawButtonPiece(int32_t x, int32_t y, int32_t piece) {
    PieceRemap remap;
    preparePieceRemap(remap);
    drawPiece(remap, x, y, piece);
}

void drawButtons() {
    PieceRemap remap;
    preparePieceRemap(remap);
    for (int32_t i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        if (h.kind != BUTTON_KIND) {
            continue;
        }
        const int32_t n = h.labelLength;
        drawPiece(remap, h.x1, h.y1, LEFT_END);
        drawPiece(remap, h.x1 + PIECE_WIDTH + PIECE_WIDTH * n, h.y1, RIGHT_END);
        for (int32_t j = 0; j < n; ++j) {
            drawPiece(remap, h.x1 + PIECE_WIDTH + PIECE_WIDTH * j, h.y1, MIDDLE);
        }
        // The label sits on the cell grid: >> rounds toward minus infinity.
        textCursor.column = static_cast<int16_t>((h.x1 >> 3) + 1);
        textCursor.row = static_cast<int16_t>(h.y1 >> 4);
        drawLabel(&h.labelLength);
    }
}
