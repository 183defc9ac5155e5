// Display memory and the 64 KB window at a fixed address that shows one
// position of it. Two forms: mapped (the window a second mapping of the same
// memory, for hosts with threads) and banked (the window's position kept in
// the window itself and exchanged on a move, for a host whose only thread
// runs the program and looks at the screen only while the program waits).
#pragma once

#include <cstdint>

#include "platform/video_bios.h"

namespace platform {

bool openDisplayMemory(VideoAdapter& video);
void closeDisplayMemory(VideoAdapter& video);
// All zero, the window included.
void clearDisplayMemory(VideoAdapter& video);
// Points the window at a position. Also from the tick interrupt.
void mapWindow(VideoAdapter& video, uint8_t position);
// The host's copy, safe while the program draws.
void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes);

}  // namespace platform
