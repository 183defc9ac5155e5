/*
 * Checks the arithmetic that places the 640 by 480 picture in a window and leads mouse positions
 * back to it. Everything is in whole numbers, so the cases gather where division rounds: one pixel
 * short of a factor, odd borders and windows smaller than the picture.
 */
#include "host/window/scaling.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Scaling, WindowSizesToFactorAndBorders) {
    struct Case {
        int width, height;
        int scale, x, y;
    };
    // The factor is the smaller of width / 640 and height / 480 in whole numbers, but at least 1.
    // For 1920 by 1080 that is 2, leaving borders of (1920 - 1280) / 2 = 320 and (1080 - 960) / 2
    // = 60. Halves round down below zero as well: at 639 by 479 the border is -1, not 0.
    const Case cases[] = {
        {640, 480, 1, 0, 0},       {1280, 960, 2, 0, 0},      {1279, 960, 1, 319, 240},
        {1280, 959, 1, 320, 239},  {1920, 1080, 2, 320, 60},  {1920, 1200, 2, 320, 120},
        {3840, 2160, 4, 640, 120}, {2000, 481, 1, 680, 0},    {641, 481, 1, 0, 0},
        {643, 483, 1, 1, 1},       {320, 240, 1, -160, -120}, {639, 479, 1, -1, -1},
        {1, 1, 1, -320, -240},
    };
    for (const Case& c : cases) {
        Placement p = placePicture(c.width, c.height);
        EXPECT_EQ(p.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(p.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(p.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(p.width, 640 * c.scale);
        EXPECT_EQ(p.height, 480 * c.scale);
    }
}

TEST(Scaling, DesktopToStartingFactor) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {{1920, 1040, 2}, {1280, 720, 1}, {2560, 1400, 2},
                          {3840, 2100, 4}, {800, 600, 1},  {500, 400, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(fittingScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
    }
}

TEST(Scaling, WindowPointsToScreenPixels) {
    Placement p = placePicture(1920, 1080);  // scale 2 at (320, 60)
    struct Case {
        int x, y, screenX, screenY;
    };
    // Rounds down, so 319 gives -1 and not 0; rounding towards zero would count the border as
    // column 0. Points outside the picture are not clamped.
    const Case cases[] = {
        {320, 60, 0, 0},   {321, 61, 0, 0},   {322, 62, 1, 1},        {1599, 1019, 639, 479},
        {319, 59, -1, -1}, {0, 0, -160, -30}, {1600, 1020, 640, 480},
    };
    for (const Case& c : cases) {
        ScreenPoint point = screenPointAt(p, c.x, c.y);
        EXPECT_EQ(point.x, c.screenX) << c.x;
        EXPECT_EQ(point.y, c.screenY) << c.y;
    }
}

}  // namespace
}  // namespace host
