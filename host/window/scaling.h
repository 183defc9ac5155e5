// Where the 640 x 480 screen stands in a window: a whole scale factor, centred,
// with black borders around it and square pixels.
#pragma once

namespace host {

struct Placement {
    int scale = 1;
    int x = 0, y = 0;  // the picture's top left corner in the window; negative when cropped
    int width = 0, height = 0;
};

// The largest whole factor whose picture fits width x height; at least 1.
int fittingScale(int width, int height);

// The picture in an output of width x height pixels at the largest factor
// that fits (1 in an output smaller than the screen, cropped evenly).
Placement placePicture(int outputWidth, int outputHeight);

// The screen pixel under a point of the output (outside the picture it lies
// beyond 0..639 / 0..479; the mouse driver clamps it).
struct ScreenPoint {
    int x, y;
};
ScreenPoint screenPointAt(const Placement& placement, int outputX, int outputY);

}  // namespace host
