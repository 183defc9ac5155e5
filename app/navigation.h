// Putting the loaded page on the screen and following links.
#pragma once

#include <cstdint>

constexpr int32_t HOLD_OFF_TICKS = 16;

// Composes the loaded page in compositionBuffer and shows it with its palette
// and the two text colours; tracking is 1 when it returns. Called by the main
// routine once, and by handleClick after every loadPage.
void showPage();

// Follows every hotspot of the loaded page that contains (x, y), going on over
// each new page's hotspots from the next index. Called by the main loop while
// buttonDown is 1.
void handleClick(int16_t x, int16_t y);
