// Any bytes as "data": the start-up loaders, then every page loaded, composed
// and clicked at, on one virtual PC for the whole run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/frame_buffers.h"
#include "app/navigation.h"
#include "app/viewer_state.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "pointer/sprite.h"
#include "render/text.h"

namespace {

// The run's folder (holding "data") and its machine; set up once.
std::string directory;
platform::Machine* machine = nullptr;

void removeDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void writeData(const uint8_t* bytes, size_t size) {
    std::string path = directory + "/" + DATA_FILE_NAME;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes, size) != static_cast<ssize_t>(size) || close(fd) != 0) {
        std::abort();
    }
}

int16_t middle(int16_t a, int16_t b) {
    return static_cast<int16_t>((int32_t{a} + b) / 2);
}

// A click in the middle of each hotspot of the page on screen, and at corners.
void clickAround() {
    int16_t xs[MAX_HOTSPOTS + 3];
    int16_t ys[MAX_HOTSPOTS + 3];
    int count = 0;
    for (int i = 0; i < hotspotCount; ++i) {
        xs[count] = middle(hotspots[i].x1, hotspots[i].x2);
        ys[count] = middle(hotspots[i].y1, hotspots[i].y2);
        ++count;
    }
    const int16_t corners[3][2] = {{0, 0}, {320, 240}, {639, 479}};
    for (const auto& c : corners) {
        xs[count] = c[0];
        ys[count] = c[1];
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        handleClick(xs[i], ys[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string name = (std::filesystem::temp_directory_path() / "folio-fuzz-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
        std::abort();
    }
    directory = name;
    std::atexit(removeDirectory);

    platform::Settings settings;
    settings.directory = directory;
    settings.clock = platform::Clock::virtual_;
    settings.standardOutputFd = -1;
    machine = new platform::Machine(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    writeData(bytes, size);
    // Every input starts from the data of a freshly loaded program.
    clearViewerState();
    allocateFrameBuffers();
    glyphTarget = compositionBuffer;
    restoreSource = compositionBuffer;
    loadCursorImages();
    loadFont();
    loadCommonResources();
    if (cursorImages != nullptr && font != nullptr && pageTable.lastPage >= 0) {
        for (int32_t n = 0; n <= pageTable.lastPage; ++n) {
            loadPage(n);
            showPage();
            clickAround();
        }
        loadPage(-1);
        loadPage(pageTable.lastPage + 1);
    }
    pc::dos::release(cursorImages);
    pc::dos::release(font);
    releaseFrameBuffers();
    return 0;
}
