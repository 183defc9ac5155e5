/*
 * Wipes the state the viewer's modules share, so that nothing carries over into the next
 * folioMain: pointers are set to null, and everything else goes through zero, whose overload is
 * picked by whether the object is volatile.
 */
#include "app/viewer_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/main_routine.h"
#include "content/page_model.h"
#include "pointer/pointer_state.h"
#include "pointer/sprite.h"
#include "render/text.h"

namespace {

template <typename T>
void zero(T& object) {
    // sizeof on a reference gives the size of the object referred to, so an array is cleared
    // whole.
    std::memset(static_cast<void*>(&object), 0, sizeof object);
}

// State the tick handler shares is volatile: one byte store at a time.
template <typename T>
void zero(volatile T& object) {
    auto* bytes = reinterpret_cast<volatile uint8_t*>(&object);
    for (size_t i = 0; i < sizeof object; ++i) {
        bytes[i] = 0;
    }
}

}  // namespace

void clearViewerState() {
    // app/
    compositionBuffer = nullptr;
    backgroundBuffer = nullptr;
    zero(savedTickVector);
    // content/
    font = nullptr;
    cursorImages = nullptr;
    zero(buttonPieces);
    zero(pageTable);
    zero(hotspots);
    zero(hotspotCount);
    zero(hoverRects);
    zero(pageText);
    zero(palette);
    zero(shadeTables);
    // render/
    zero(textCursor);
    glyphTarget = nullptr;
    zero(glyphMasks);
    // pointer/
    zero(pointerState);
    // Like the other pointers here, it is only forgotten: no block is released.
    restoreSource = nullptr;
}
