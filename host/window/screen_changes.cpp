/*
 * Keeps a copy of the display memory and reports which rows differ from it. changed() takes the
 * machine's account of possible writes and passes the flagged window positions to takeBytes, which
 * compares them with the copy and then updates it. The row range, mode and colours left behind
 * describe the screen until the next call.
 */
#include "host/window/screen_changes.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "tools/screen/screen_image.h"

namespace host {

namespace {
constexpr uint32_t SCREEN_BYTES = screen::SCREEN_PIXELS_WIDE * screen::SCREEN_PIXELS_HIGH;
}

void ScreenChanges::takeBytes(const platform::Machine& machine, uint32_t from, uint32_t to) {
    machine.copyDisplayMemory(&latest_[from], from, to - from);
    const int first = static_cast<int>(from / screen::SCREEN_PIXELS_WIDE);
    // Rounded up, so that a last row only partly inside the bytes is compared too.
    const int end =
        static_cast<int>((to + screen::SCREEN_PIXELS_WIDE - 1) / screen::SCREEN_PIXELS_WIDE);
    for (int row = first; row < end; ++row) {
        // Clipped to the bytes just copied: with from = 65536, row 102 begins at 65280, but its
        // comparison begins at 65536.
        const uint32_t start = std::max<uint32_t>(from, row * screen::SCREEN_PIXELS_WIDE);
        const uint32_t stop = std::min<uint32_t>(to, (row + 1) * screen::SCREEN_PIXELS_WIDE);
        if (std::memcmp(&latest_[start], &memory_[start], stop - start) != 0) {
            firstRow_ = std::min(firstRow_, row);
            endRow_ = std::max(endRow_, row + 1);
        }
    }
    // Only after the comparison, which needs the old bytes in memory_.
    std::memcpy(&memory_[from], &latest_[from], to - from);
}

bool ScreenChanges::changed(platform::Machine& machine) {
    if (memory_.empty()) {
        memory_.resize(SCREEN_BYTES);
        latest_.resize(SCREEN_BYTES);
        dac_.resize(platform::DAC_ENTRIES * 3);
    }
    // The account first: the mode, DAC and memory read after it are at least
    // as new as what it says.
    const platform::ScreenChanges news = machine.takeScreenChanges();
    const uint16_t mode = machine.modeNumber();
    // A mode or colour change can alter every pixel without a byte of display memory changing, so
    // comparing bytes would miss it.
    const bool whole = !known_ || news.modeOrColours || mode != mode_;
    if (!whole && news.positions == 0) {
        return false;
    }
    // An empty range, which takeBytes widens by min and max; if no row differs it stays empty and
    // the result is false.
    firstRow_ = screen::SCREEN_PIXELS_HIGH;
    endRow_ = 0;
    if (mode == screen::PICTURE_MODE) {
        for (uint32_t position = 0; position * platform::WINDOW_BYTES < SCREEN_BYTES; ++position) {
            // With nothing known yet every position is copied, flagged or not; the last one is cut
            // off at the screen's end.
            if (!known_ || (news.positions & (1u << position)) != 0) {
                const uint32_t from = position * platform::WINDOW_BYTES;
                takeBytes(machine, from, std::min(from + platform::WINDOW_BYTES, SCREEN_BYTES));
            }
        }
    }
    if (whole) {
        // Other modes show only black: display memory does not matter.
        firstRow_ = 0;
        endRow_ = screen::SCREEN_PIXELS_HIGH;
        machine.copyDac(dac_.data());
    }
    mode_ = mode;
    known_ = true;
    return firstRow_ < endRow_;
}

}  // namespace host
