#include "render/buttons.h"

#include <array>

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

#if !defined(FOLIO_PORTABLE_DRAWING)

constexpr int32_t PIECE_KINDS = 3;
constexpr int32_t PIECE_PIXELS = PIECE_WIDTH * PIECE_HEIGHT;

constexpr std::array<uint8_t, 256> makeIdentity() {
    std::array<uint8_t, 256> identity{};
    for (int32_t i = 0; i < 256; ++i) {
        identity[i] = static_cast<uint8_t>(i);
    }
    return identity;
}
// What a value that names no table maps a pixel through.
constexpr std::array<uint8_t, 256> IDENTITY = makeIdentity();

// For each pixel of each piece, the table its value stands for: worked out
// once per page instead of once per pixel of each of up to 198 pieces, so a
// pixel costs one lookup and no choice.
using PiecePlan = std::array<std::array<const uint8_t*, PIECE_PIXELS>, PIECE_KINDS>;

void planPieces(PiecePlan& plan) {
    for (int32_t piece = 0; piece < PIECE_KINDS; ++piece) {
        for (int32_t i = 0; i < PIECE_PIXELS; ++i) {
            const uint8_t value = buttonPieces.pieces[piece][i];
            const bool namesTable = value != 0 && value <= LAST_PIECE_TABLE;
            plan[piece][i] = namesTable ? shadeTables.tables[value] : IDENTITY.data();
        }
    }
}

// A piece wholly inside the frame, through its plan.
void shadePlannedPiece(int32_t x, int32_t y, const std::array<const uint8_t*, PIECE_PIXELS>& plan) {
    uint8_t* line = compositionBuffer->pixels + y * SCREEN_WIDTH + x;
    const uint8_t* const* tables = plan.data();
    for (int32_t r = 0; r < PIECE_HEIGHT; ++r, line += SCREEN_WIDTH, tables += PIECE_WIDTH) {
        for (int32_t k = 0; k < PIECE_WIDTH; ++k) {
            line[k] = tables[k][line[k]];
        }
    }
}

// The piece at (x, y) of a button: planned when wholly inside the frame.
void drawPiece(const PiecePlan& plan, int32_t x, int32_t y, int32_t piece) {
    if (pieceInFrame(x, y)) {
        shadePlannedPiece(x, y, plan[piece]);
    } else {
        drawButtonPiece(x, y, piece);
    }
}

#endif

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
#if defined(FOLIO_PORTABLE_DRAWING)
    // One path through drawButtonPiece, as any other build of the viewer.
    const auto piece = [](int32_t x, int32_t y, int32_t kind) { drawButtonPiece(x, y, kind); };
#else
    PiecePlan plan;
    planPieces(plan);
    const auto piece = [&plan](int32_t x, int32_t y, int32_t kind) { drawPiece(plan, x, y, kind); };
#endif
    for (int32_t i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        if (h.kind != BUTTON_KIND) {
            continue;
        }
        const int32_t n = h.labelLength;
        piece(h.x1, h.y1, LEFT_END);
        piece(h.x1 + PIECE_WIDTH + PIECE_WIDTH * n, h.y1, RIGHT_END);
        for (int32_t j = 0; j < n; ++j) {
            piece(h.x1 + PIECE_WIDTH + PIECE_WIDTH * j, h.y1, MIDDLE);
        }
        // The label sits on the cell grid: >> rounds toward minus infinity.
        textCursor.column = static_cast<int16_t>((h.x1 >> 3) + 1);
        textCursor.row = static_cast<int16_t>(h.y1 >> 4);
        drawLabel(&h.labelLength);
    }
}
