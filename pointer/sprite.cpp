#include "pointer/sprite.h"

#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/pc.h"
#include "pointer/pointer_state.h"

// Set once by the main routine, before the tick handler is installed; read by
// redrawPointer in the tick interrupt.
FrameBuffer* restoreSource = nullptr;

namespace {

constexpr uint32_t WINDOW_UNIT_SHIFT = 16;  // 64 KB per window position
constexpr uint32_t WINDOW_OFFSET_MASK = pc::DISPLAY_WINDOW_SIZE - 1;
// From the pixel after a sprite row to the first pixel of the row below.
constexpr uint32_t NEXT_ROW_STEP = SCREEN_WIDTH - POINTER_WIDTH;
constexpr uint8_t TRANSPARENT = 0;

// The top-left pixel's offset in the frame, the 16-bit values taken as
// unsigned; the driver's limits keep them inside the frame.
uint32_t frameOffset(int16_t x, int16_t y) {
    return static_cast<uint32_t>(static_cast<uint16_t>(y)) * SCREEN_WIDTH +
           static_cast<uint16_t>(x);
}

// The window at the position in force, and its address since the last move.
struct WindowInForce {
    uint8_t position;
    volatile uint8_t* address;
};

WindowInForce selectWindowAt(uint8_t position) {
    selectWindow(position);
    return {position, pc::displayWindow()};
}

// Moves the window only when the pixel at offset lies in another 64 KB unit
// than the position in force.
void showUnitOf(uint32_t offset, WindowInForce& window) {
    const auto unit = static_cast<uint8_t>(offset >> WINDOW_UNIT_SHIFT);
    if (unit != window.position) {
        window = selectWindowAt(unit);
    }
}

}  // namespace

void updateHover() {
    const int16_t x = pointerState.x;
    const int16_t y = pointerState.y;
    pointerState.cursorOffset = 0;
    // Every rectangle is tested, edges outside; a count of 0 or below tests
    // none. loadPage may be half-way through a new set: only the image choice
    // until the next movement can suffer from it.
    for (int16_t i = 0; i < hotspotCount; ++i) {
        if (hoverRects.x1[i] < x && x < hoverRects.x2[i] && hoverRects.y1[i] < y &&
            y < hoverRects.y2[i]) {
            pointerState.cursorOffset = HAND_IMAGE_OFFSET;
        }
    }
    redrawPointer();
}

void redrawPointer() {
    // Byte by byte through the window, as display memory takes it; nothing of
    // the screen is kept anywhere but in restoreSource. The window's address
    // is fetched anew after every move.
    const volatile uint8_t* const page = restoreSource->pixels;

    // Whoever ran before may have left the window anywhere.
    WindowInForce window = selectWindowAt(0);

    // The whole old area first, transparent parts and all, so nothing of the
    // old sprite survives under the new one.
    uint32_t offset = frameOffset(pointerState.prevX, pointerState.prevY);
    for (int32_t row = 0; row < POINTER_HEIGHT; ++row) {
        for (int32_t column = 0; column < POINTER_WIDTH; ++column) {
            showUnitOf(offset, window);
            window.address[offset & WINDOW_OFFSET_MASK] = page[offset];
            ++offset;
        }
        offset += NEXT_ROW_STEP;
    }

    const uint8_t* image = cursorImages->bytes + pointerState.cursorOffset;
    offset = frameOffset(pointerState.x, pointerState.y);
    for (int32_t row = 0; row < POINTER_HEIGHT; ++row) {
        for (int32_t column = 0; column < POINTER_WIDTH; ++column) {
            showUnitOf(offset, window);
            const uint8_t pixel = *image++;
            if (pixel != TRANSPARENT) {
                window.address[offset & WINDOW_OFFSET_MASK] = pixel;
            }
            ++offset;
        }
        offset += NEXT_ROW_STEP;
    }

    waitForRetrace();
}
