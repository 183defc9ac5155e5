// Tells the window whether the machine's screen changed since it was last
// shown, from the machine's own account (Machine::takeScreenChanges): the
// mode, the DAC and the window positions the viewer may have written. Only
// those positions are copied and compared; with nothing in the account the
// answer costs no copy at all.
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
    bool changed(platform::Machine& machine);
    // The next call reports a change (a new machine).
    void forget() { known_ = false; }

    // The rows that differ from the screen shown before (all of them after a
    // mode set, DAC write or forget): firstRow .. endRow - 1.
    int firstRow() const { return firstRow_; }
    int endRow() const { return endRow_; }

    uint16_t mode() const { return mode_; }
    const uint8_t* displayMemory() const { return memory_.data(); }
    const uint8_t* dac() const { return dac_.data(); }

  private:
    // Copies the bytes from .. to - 1 of the screen in, widening the rows
    // found changed.
    void takeBytes(const platform::Machine& machine, uint32_t from, uint32_t to);

    bool known_ = false;
    int firstRow_ = 0;
    int endRow_ = 0;
    uint16_t mode_ = 0;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> latest_;
    std::vector<uint8_t> dac_;
};

}  // namespace host
