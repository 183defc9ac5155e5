// A small RGB canvas for the contact sheet: boxes, outlines, a reduced copy of
// a frame and numbers in a 3 x 5 digit font of our own.
#pragma once

#include <cstdint>
#include <vector>

namespace inspect {

struct Colour {
    uint8_t red, green, blue;
};

class Canvas {
  public:
    Canvas(int width, int height, Colour background);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgb() const { return rgb_; }

    // Pixels outside the canvas are left out.
    void set(int x, int y, Colour c);
    void fill(int left, int top, int width, int height, Colour c);
    void outline(int left, int top, int width, int height, Colour c);
    // frame: frameWidth x frameHeight RGB, reduced by factor (box average).
    void reduced(int left, int top, const std::vector<uint8_t>& frame, int frameWidth,
                 int frameHeight, int factor);
    // The decimal digits (and a leading minus) of value, each cell 4 x 6 times
    // scale pixels; returns the width drawn.
    int number(int left, int top, int value, int scale, Colour c);

    static int numberWidth(int value, int scale);

  private:
    // One pixel already known to lie on the canvas.
    void put(int x, int y, Colour c) {
        uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
    }

    int width_;
    int height_;
    std::vector<uint8_t> rgb_;
};

}  // namespace inspect
