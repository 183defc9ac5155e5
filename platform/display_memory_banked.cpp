// Banked display memory: the window is a 64 KB buffer of its own that holds
// the bytes of the position it shows; a move writes them back and fetches
// the new position's. Sound only where nothing runs beside the program (the
// cooperative ticks of a host with one thread).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display_memory.h"
#include "platform/machine.h"

namespace platform {
namespace {

uint32_t windowStart(const VideoAdapter& video) {
    return video.windowPosition.load(std::memory_order_relaxed) * pc::DISPLAY_WINDOW_SIZE;
}

}  // namespace

bool openDisplayMemory(VideoAdapter& video) {
    video.memory = static_cast<uint8_t*>(std::calloc(DISPLAY_MEMORY_SIZE, 1));
    video.window = static_cast<uint8_t*>(std::calloc(pc::DISPLAY_WINDOW_SIZE, 1));
    return video.memory != nullptr && video.window != nullptr;
}

void closeDisplayMemory(VideoAdapter& video) {
    std::free(video.window);
    std::free(video.memory);
    video.window = nullptr;
    video.memory = nullptr;
}

void clearDisplayMemory(VideoAdapter& video) {
    std::memset(video.memory, 0, DISPLAY_MEMORY_SIZE);
    std::memset(video.window, 0, pc::DISPLAY_WINDOW_SIZE);
}

void mapWindow(VideoAdapter& video, uint8_t position) {
    std::memcpy(video.memory + windowStart(video), video.window, pc::DISPLAY_WINDOW_SIZE);
    video.windowPosition.store(position, std::memory_order_relaxed);
    std::memcpy(video.window, video.memory + windowStart(video), pc::DISPLAY_WINDOW_SIZE);
}

void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes) {
    const uint32_t end =
        offset < DISPLAY_MEMORY_SIZE ? std::min(offset + bytes, DISPLAY_MEMORY_SIZE) : offset;
    std::memcpy(out, video.memory + offset, end - offset);
    std::memset(out + (end - offset), 0, bytes - (end - offset));
    // The window's position lives in the window.
    const uint32_t shownStart = std::max(offset, windowStart(video));
    const uint32_t shownEnd = std::min(end, windowStart(video) + pc::DISPLAY_WINDOW_SIZE);
    if (shownStart < shownEnd) {
        std::memcpy(out + (shownStart - offset), video.window + (shownStart - windowStart(video)),
                    shownEnd - shownStart);
    }
}

}  // namespace platform
