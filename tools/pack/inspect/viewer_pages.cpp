#include "tools/pack/inspect/viewer_pages.h"

#include <unistd.h>

#include <stdexcept>

#include "app/frame_buffers.h"
#include "app/navigation.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "display/adapter.h"
#include "platform/machine.h"
#include "pointer/sprite.h"
#include "render/text.h"
#include "tools/screen/snapshot.h"

namespace inspect {
namespace {

constexpr uint8_t START_MODE = 0x13;
constexpr uint16_t VESA_MODE = 0x101;

std::filesystem::path makeCopyFolder(const std::filesystem::path& data) {
    std::string pattern = (std::filesystem::temp_directory_path() / "folio-pack-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    std::filesystem::path folder = pattern;
    std::filesystem::copy_file(data, folder / DATA_FILE_NAME);
    return folder;
}

}  // namespace

ViewerPages::ViewerPages(const std::string& dataPath) {
    std::filesystem::path data = dataPath;
    if (!std::filesystem::is_regular_file(data)) {
        throw std::runtime_error(dataPath + ": no such file");
    }
    std::filesystem::path folder = data.parent_path().empty() ? "." : data.parent_path();
    if (data.filename() != DATA_FILE_NAME) {
        copyFolder_.path = makeCopyFolder(data);
        folder = copyFolder_.path;
    }
    platform::Settings settings;
    settings.directory = folder.string();
    settings.standardOutputFd = -1;
    settings.clock = platform::Clock::virtual_;
    machine_ = std::make_unique<platform::Machine>(settings);

    // The viewer's start-up, less the time-stamp test, the pointer and the
    // tick handler.
    setVideoMode(START_MODE);
    if (setVesaMode(VESA_MODE) != 0) {
        throw std::runtime_error("the virtual PC refused VESA mode 0x101");
    }
    allocateFrameBuffers();
    restoreSource = compositionBuffer;
    glyphTarget = compositionBuffer;
    loadFont();
    loadCommonResources();
    if (font == nullptr || compositionBuffer == nullptr || backgroundBuffer == nullptr) {
        throw std::runtime_error("the virtual PC is short of memory");
    }
    buildGlyphMasks();
    if (pageTable.lastPage < 0) {
        throw std::runtime_error(dataPath + ": the book has no page");
    }
}

ViewerPages::~ViewerPages() = default;

ViewerPages::CopyFolder::~CopyFolder() {
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

int ViewerPages::pageCount() const {
    return pageTable.lastPage + 1;
}

void ViewerPages::showOnly(int n) {
    loadPage(n);
    showPage();
}

RgbFrame ViewerPages::show(int n) {
    showOnly(n);
    // The screen as a folio snapshot takes it.
    return RgbFrame{screen::captureScreen(*machine_)};
}

}  // namespace inspect
