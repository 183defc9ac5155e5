/*
 * Turns button hotspots into shading runs over compositionBuffer. For a whole page, the shade
 * tables are composed once, then each button's pieces and label go to shadeRun together, with
 * textCursor giving the label's first cell.
 */
#include "render/buttons.h"

#include <algorithm>

#include "content/page_model.h"
#include "render/shade_pass.h"
#include "render/text.h"

namespace {

constexpr uint8_t LEFT_END = 0;
constexpr uint8_t RIGHT_END = 1;
constexpr uint8_t MIDDLE = 2;
constexpr int32_t MAX_PIECES = 255 + 2;  // a label's count is one byte

}  // namespace

void drawButtonPiece(int32_t x, int32_t y, int32_t piece) {
    composeShadeTables();
    const auto kind = static_cast<uint8_t>(piece);
    ShadeRun run;
    run.frame = compositionBuffer;
    run.pieceX = x;
    run.pieceY = y;
    run.pieceKinds = &kind;
    run.pieceCount = 1;
    shadeRun(run);
}

void drawButtons() {
    bool composed = false;
    uint8_t kinds[MAX_PIECES];
    for (int32_t i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        if (h.kind != BUTTON_KIND) {
            continue;
        }
        if (!composed) {
            composeShadeTables();  // once per page, and only for a page with buttons
            composed = true;
        }
        const int32_t n = h.labelLength;
        // A label of 4 gives the kinds 0, 2, 2, 2, 2, 1, which is 48 pixels; an empty label leaves
        // just the two ends.
        kinds[0] = LEFT_END;
        std::fill_n(kinds + 1, n, MIDDLE);
        kinds[n + 1] = RIGHT_END;
        // The label sits on the cell grid: >> rounds toward minus infinity.
        textCursor.column = static_cast<int16_t>((h.x1 >> 3) + 1);
        // The pieces keep the exact pixel position but the label snaps: with x1 = 100 they start
        // at 100, while the label starts in column 13, at pixel 104.
        textCursor.row = static_cast<int16_t>(h.y1 >> 4);

        ShadeRun run;
        run.frame = compositionBuffer;
        run.pieceX = h.x1;
        run.pieceY = h.y1;
        run.pieceKinds = kinds;
        run.pieceCount = n + 2;
        run.firstCell = textCursor;
        run.glyphs = h.label;
        run.glyphCount = n;
        shadeRun(run);
        // Leaves the cursor just after the label, even where shadeRun clipped some of its glyphs.
        textCursor.column = static_cast<int16_t>(textCursor.column + n);
    }
}
