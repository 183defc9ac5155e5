#include "app/navigation.h"

#include <atomic>
#include <cstring>

#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "display/frame_output.h"
#include "pointer/pointer_state.h"
#include "render/buttons.h"
#include "render/text.h"

namespace {

// The tick interrupt runs on this same thread between any two steps: keep the
// compiler from moving display work across a switch of tracking.
void setTracking(uint8_t on) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pointerState.tracking = on;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

void showPage() {
    // Composed off the screen: picture, then buttons, then text over them.
    std::memcpy(compositionBuffer->pixels, backgroundBuffer->pixels, PICTURE_SIZE);
    drawButtons();
    if (pageText[0] != END_OF_TEXT) {
        drawPageText();
    }

    // Black while the frame goes out, so it is never seen under way nor in
    // the previous page's colours; the page appears with its palette.
    setTracking(0);
    blackenPalette();
    presentFrame(*compositionBuffer);
    loadPalette(palette);
    setDacEntry(NORMAL_TEXT_COLOUR, NORMAL_TEXT_RGB[0], NORMAL_TEXT_RGB[1], NORMAL_TEXT_RGB[2]);
    setDacEntry(MARKED_TEXT_COLOUR, MARKED_TEXT_RGB[0], MARKED_TEXT_RGB[1], MARKED_TEXT_RGB[2]);
    setTracking(1);
}

void handleClick(int16_t x, int16_t y) {
    // The scan goes on after a followed link, over the new page's hotspots
    // from the next index; hotspotCount is read afresh before every test.
    for (int32_t i = 0; i < hotspotCount; ++i) {
        const Hotspot& h = hotspots[i];
        if (h.x1 < x && x < h.x2 && h.y1 < y && y < h.y2) {
            int16_t target = h.target;
            // Set before the load, so the hold-off runs down while the new page
            // is loaded and shown.
            pointerState.holdOffTicks = HOLD_OFF_TICKS;
            loadPage(target);
            showPage();
        }
    }
}
