/*
 * Fits the 640 x 480 screen into an output of any size and maps output points back to screen
 * pixels. placePicture takes its factor from fittingScale; screenPointAt inverts the resulting
 * placement.
 */
#include "host/window/scaling.h"

#include <algorithm>

#include "tools/screen/screen_image.h"

namespace host {

namespace {

// Floor division, so that a point left of or above the picture maps below 0.
int divideDown(int value, int divisor) {
    int quotient = value / divisor;
    // C++ division rounds towards zero: -1 / 2 gives 0 with remainder -1, so one is subtracted to
    // reach -1.
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

int fittingScale(int width, int height) {
    // 1920 x 1080 gives min(3, 2) = 2; a smaller output gives 0, raised to 1.
    return std::max(
        1, std::min(width / screen::SCREEN_PIXELS_WIDE, height / screen::SCREEN_PIXELS_HIGH));
}

Placement placePicture(int outputWidth, int outputHeight) {
    Placement placement;
    placement.scale = fittingScale(outputWidth, outputHeight);
    placement.width = screen::SCREEN_PIXELS_WIDE * placement.scale;
    placement.height = screen::SCREEN_PIXELS_HIGH * placement.scale;
    placement.x = divideDown(outputWidth - placement.width, 2);
    placement.y = divideDown(outputHeight - placement.height, 2);
    return placement;
}

ScreenPoint screenPointAt(const Placement& placement, int outputX, int outputY) {
    return {divideDown(outputX - placement.x, placement.scale),
            divideDown(outputY - placement.y, placement.scale)};
}

}  // namespace host
