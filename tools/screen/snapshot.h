// A script's snapshot: the machine's screen written as a 640 x 480 PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Machine;
}

namespace screen {

// What a snapshot is, as the help and the manual page say it.
constexpr const char SNAPSHOT_FORMAT[] = "a 640 x 480 8-bit indexed PNG";

// The machine's screen as it looks now: 640 x 480 RGB, rows top first.
std::vector<uint8_t> captureScreen(const platform::Machine& machine);

// The same into memory kept from one take to the next: a reader of many
// screens (the sheet, a fuzzer) maps and clears its megabyte once.
class ScreenCapture {
  public:
    // Valid until the next take.
    const std::vector<uint8_t>& take(const platform::Machine& machine);

  private:
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> displayMemory_;
};

// Writes the screen to path as an output: atomically, never over a device,
// the book's file or another of the inputs. Empty on success, else what went
// wrong. The PNG is indexed, display memory's bytes over the DAC's colours:
// the same pixels as captureScreen's, a third of the bytes to compress.
std::string writeSnapshot(const platform::Machine& machine, const std::string& path,
                          std::vector<std::string> inputs = {});

}  // namespace screen
