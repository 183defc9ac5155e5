// Display memory and the program's view of it, of which the window is the
// 64 KB at the position in force. Two forms: mapped (a memory file mapped
// twice, for hosts with threads, guarded in debug builds) and plain (one
// block of memory, for a host with no memory files, the browser).
#pragma once

#include <cstdint>

#include "platform/video_bios.h"

namespace platform {

bool openDisplayMemory(VideoAdapter& video);
void closeDisplayMemory(VideoAdapter& video);
// All zero.
void clearDisplayMemory(VideoAdapter& video);
// Points the window at a position. Also from the tick interrupt.
void moveWindow(VideoAdapter& video, uint8_t position);
// The host's copy, safe while the program draws.
void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes);
// The window's address: the program's view at the position in force.
uint8_t* windowAddress(const VideoAdapter& video);

}  // namespace platform
