#include "display/frame_output.h"

#include <cstring>

#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/pc.h"

namespace {
constexpr uint32_t WINDOW_BYTES = pc::DISPLAY_WINDOW_SIZE;
constexpr int32_t DAC_ENTRIES = 256;
}  // namespace

void presentFrame(const FrameBuffer& frame) {
    // Display lines are exactly 640 bytes, so the frame goes out as one run:
    // a full window at each position but the last, which takes the rest. The
    // window's address is fetched anew after every move.
    uint32_t offset = 0;
    for (uint8_t position = 0; offset < PICTURE_SIZE; ++position, offset += WINDOW_BYTES) {
        uint32_t bytes =
            PICTURE_SIZE - offset < WINDOW_BYTES ? PICTURE_SIZE - offset : WINDOW_BYTES;
        selectWindow(position);
        std::memcpy(pc::displayWindow(), frame.pixels + offset, bytes);
    }
}

void loadPalette(const Palette& p) {
    uint8_t redGreenBlue[DAC_ENTRIES][3];
    for (int32_t i = 0; i < DAC_ENTRIES; ++i) {
        const uint8_t* entry = p.entries[i];  // blue, green, red
        redGreenBlue[i][0] = entry[2];
        redGreenBlue[i][1] = entry[1];
        redGreenBlue[i][2] = entry[0];
    }
    setDacEntries(0, &redGreenBlue[0][0], DAC_ENTRIES);
}

void blackenPalette() {
    static constexpr uint8_t BLACK[DAC_ENTRIES][3] = {};
    setDacEntries(0, &BLACK[0][0], DAC_ENTRIES);
}
