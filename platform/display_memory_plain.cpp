// Display memory as one block that the host and the program share: the
// program's view is the block itself. For a host whose only thread runs the
// program and looks at the screen only while the program waits.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/display_memory.h"
#include "platform/machine.h"

namespace platform {

bool openDisplayMemory(VideoAdapter& video) {
    video.memory = static_cast<uint8_t*>(std::calloc(DISPLAY_MEMORY_SIZE, 1));
    video.programView = video.memory;
    return video.memory != nullptr;
}

void closeDisplayMemory(VideoAdapter& video) {
    std::free(video.memory);
    video.memory = nullptr;
    video.programView = nullptr;
}

void clearDisplayMemory(VideoAdapter& video) {
    std::memset(video.memory, 0, DISPLAY_MEMORY_SIZE);
}

void moveWindow(VideoAdapter& video, uint8_t position) {
    video.windowPosition.store(position, std::memory_order_relaxed);
}

void copyDisplayMemory(const VideoAdapter& video, uint8_t* out, uint32_t offset, uint32_t bytes) {
    const uint32_t inside =
        offset < DISPLAY_MEMORY_SIZE ? std::min(bytes, DISPLAY_MEMORY_SIZE - offset) : 0;
    std::memcpy(out, video.memory + offset, inside);
    std::memset(out + inside, 0, bytes - inside);
}

uint8_t* windowAddress(const VideoAdapter& video) {
    return video.programView +
           video.windowPosition.load(std::memory_order_relaxed) * pc::DISPLAY_WINDOW_SIZE;
}

}  // namespace platform
