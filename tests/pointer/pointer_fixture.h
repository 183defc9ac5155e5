// A fresh virtual PC in mode 0x101 with the mouse limits the viewer sets, a
// page to restore from and two recognisable pointer images: the ground on
// which the tick handler and the sprite are run directly from the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/page_model.h"
#include "platform/machine.h"

namespace pointer_test {

// Values that never collide: page pixels 1..200, normal image 201..220, hand
// image 221..250, whatever the screen showed before 0xFE.
constexpr uint8_t SCREEN_BEFORE = 0xFE;

inline uint8_t pagePixel(int x, int y) {
    return static_cast<uint8_t>((x * 7 + y * 13) % 200 + 1);
}

// Row r, column c of an image: transparent (0) on an irregular pattern, so
// that two overlapping sprites show each other's holes, and all four corners
// opaque.
inline uint8_t normalImagePixel(int r, int c) {
    return (r * 31 + c * 17 + r * c) % 4 == 1 ? 0 : static_cast<uint8_t>(201 + (r * 16 + c) % 20);
}
inline uint8_t handImagePixel(int r, int c) {
    return (r * 13 + c * 7 + r * c) % 5 == 3 ? 0 : static_cast<uint8_t>(221 + (r * 16 + c) % 30);
}

struct Point {
    int16_t x;
    int16_t y;
};

class PointerFixture : public ::testing::Test {
  protected:
    PointerFixture();
    ~PointerFixture() override;

    // Sets (x, y) of the driver's mouse, the buttons of BX.
    void driverState(int x, int y, uint16_t buttons);

    // Fills all of display memory with SCREEN_BEFORE through the window.
    void fillScreen();
    std::vector<uint8_t> screen() const;  // the 640 x 480 frame of display memory

    // The trace lines added since the last call.
    std::vector<std::string> newTraceLines();
    // Of those, the DX values of window moves (INT 10 AX=4F05), in order.
    static std::vector<int> windowMoves(const std::vector<std::string>& lines);

    platform::Machine machine;
    std::unique_ptr<FrameBuffer> page;
    CursorImages images{};

  private:
    size_t traceSeen_ = 0;
};

// The screen expected after a redraw from prev to now over a screen that
// showed before: the old area from the page, then the image's opaque pixels.
std::vector<uint8_t> expectedAfterRedraw(std::vector<uint8_t> before, Point prev, Point now,
                                         bool hand);

}  // namespace pointer_test
