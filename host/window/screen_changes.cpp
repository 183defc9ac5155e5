#include "host/window/screen_changes.h"

#include <cstring>

#include "platform/machine.h"
#include "tools/screen/screen_image.h"

namespace host {

bool ScreenChanges::changed(const platform::Machine& machine, bool lookAtContent) {
    constexpr uint32_t SCREEN_BYTES = screen::SCREEN_PIXELS_WIDE * screen::SCREEN_PIXELS_HIGH;
    if (memory_.empty()) {
        memory_.resize(SCREEN_BYTES);
        latest_.resize(SCREEN_BYTES);
        dac_.resize(platform::DAC_ENTRIES * 3);
    }
    // The generation first (an acquire): the mode and DAC read after it are
    // at least as new, so a recorded generation never goes with older colours.
    uint64_t generation = machine.displayGeneration();
    uint16_t mode = machine.modeNumber();
    uint64_t ticks = machine.ticksDelivered();
    bool outside = !known_ || generation != generation_ || mode != mode_;
    if (!outside && (!lookAtContent || ticks == ticks_)) {
        return false;
    }
    ticks_ = ticks;
    firstRow_ = 0;
    endRow_ = screen::SCREEN_PIXELS_HIGH;
    if (mode != screen::PICTURE_MODE) {
        // Nothing but black to show: display memory does not matter.
        generation_ = generation;
        mode_ = mode;
        known_ = true;
        return outside;
    }
    machine.copyDisplayMemory(latest_.data(), 0, SCREEN_BYTES);
    if (!outside) {
        auto rowDiffers = [this](int row) {
            size_t at = static_cast<size_t>(row) * screen::SCREEN_PIXELS_WIDE;
            return std::memcmp(&latest_[at], &memory_[at], screen::SCREEN_PIXELS_WIDE) != 0;
        };
        while (firstRow_ < endRow_ && !rowDiffers(firstRow_)) {
            ++firstRow_;
        }
        if (firstRow_ == endRow_) {
            return false;
        }
        while (!rowDiffers(endRow_ - 1)) {
            --endRow_;
        }
    }
    memory_.swap(latest_);
    machine.copyDac(dac_.data());
    generation_ = generation;
    mode_ = mode;
    known_ = true;
    return true;
}

}  // namespace host
