// Tells the window whether the machine's screen changed since it was last
// shown: the display generation (mode sets, DAC writes) and the
// content of display memory itself (which the viewer writes without either).
// Display memory is compared only after a tick or a generation change: an
// idle processor waits for the next tick or key, so between ticks nothing
// draws that does not also bump the generation.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

class ScreenChanges {
  public:
    // True when the screen differs from the last time this returned true (or
    // was forgotten); the latest display memory and DAC are kept then.
    // lookAtContent false: only the generation and the mode are compared.
    bool changed(const platform::Machine& machine, bool lookAtContent = true);
    // The next call reports a change (a new machine, an exposed window).
    void forget() { known_ = false; }

    // The rows that differ from the screen shown before (all of them after a
    // mode set, window move, DAC write or forget): firstRow .. endRow - 1.
    int firstRow() const { return firstRow_; }
    int endRow() const { return endRow_; }

    uint16_t mode() const { return mode_; }
    const uint8_t* displayMemory() const { return memory_.data(); }
    const uint8_t* dac() const { return dac_.data(); }

  private:
    bool known_ = false;
    uint64_t generation_ = 0;
    uint64_t ticks_ = 0;
    int firstRow_ = 0;
    int endRow_ = 0;
    uint16_t mode_ = 0;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> latest_;
    std::vector<uint8_t> dac_;
};

}  // namespace host
