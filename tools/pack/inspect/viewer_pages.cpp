/*
 * Runs the viewer's own start-up and page code on a virtual PC and takes pictures of its screen.
 * The constructor settles the folder and the machine, then start brings the viewer up; after that
 * each show loads a page, draws it and captures the screen. The page table, buffers and font are
 * the viewer's globals, not members, so they hold good only after a successful start, and restart
 * has to release and clear them by hand.
 */
#include "tools/pack/inspect/viewer_pages.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "app/main_routine.h"
#include "app/navigation.h"
#include "app/viewer_state.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tools/screen/snapshot.h"

namespace inspect {
namespace {

std::filesystem::path makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "folio-pack-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in the string itself, so pattern is the
    // folder's path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    return pattern;
}

}  // namespace

ViewerPages::ViewerPages(const std::string& dataPath) {
    std::filesystem::path data = dataPath;
    if (!std::filesystem::is_regular_file(data)) {
        throw std::runtime_error(dataPath + ": no such file");
    }
    // A bare file name has an empty parent path, which stands for the current folder.
    std::filesystem::path folder = data.parent_path().empty() ? "." : data.parent_path();
    // A book under another name is shown from a temporary folder, where start copies it as
    // DATA_FILE_NAME. The path goes straight into copyFolder_, so the folder is removed even if
    // the constructor throws later.
    if (data.filename() != DATA_FILE_NAME) {
        copyFolder_.path = makeTemporaryFolder();
        folder = copyFolder_.path;
    }
    platform::Settings settings;
    settings.directory = folder.string();
    settings.standardOutputFd = -1;
    settings.clock = platform::Clock::virtual_;
    machine_ = std::make_unique<platform::Machine>(settings);
    // Must be set before start, which copies from it and names it in its error.
    dataPath_ = dataPath;
    start();
}

void ViewerPages::start() {
    // Copied at every start, so a restart picks up a file that has changed since.
    if (!copyFolder_.path.empty()) {
        std::filesystem::copy_file(dataPath_, copyFolder_.path / DATA_FILE_NAME,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The viewer's start-up, less the time-stamp test, the pointer and the
    // tick handler. Where it ends the program, the viewer's words say why.
    const size_t said = machine_->standardOutput().size();
    try {
        startDisplay();
        startDrawing();
    } catch (const platform::ProgramExit&) {
        // Only what this start printed: output of earlier starts on the same machine lies before
        // said.
        std::string words = machine_->standardOutput().substr(said);
        std::replace(words.begin(), words.end(), '\n', ' ');
        // Words that are all blanks come out empty here, which leads to the memory message below.
        words.erase(0, words.find_first_not_of(' '));
        words.erase(words.find_last_not_of(' ') + 1);
        throw std::runtime_error("the viewer does not start on " + dataPath_ +
                                 (words.empty() ? " (short of memory)" : ": " + words));
    }
}

void ViewerPages::restart() {
    // What DOS takes back when a program ends: the blocks start-up took
    // (those of a start that failed part way among them).
    for (void* block : {static_cast<void*>(compositionBuffer), static_cast<void*>(backgroundBuffer),
                        static_cast<void*>(font)}) {
        // A start that failed part way may have left some of these null.
        if (block != nullptr) {
            pc::dos::release(block);
        }
    }
    // Comes after the releases, which still need the old pointers.
    clearViewerState();
    start();
}

ViewerPages::~ViewerPages() = default;

ViewerPages::CopyFolder::~CopyFolder() {
    if (!path.empty()) {
        // A destructor must not throw, so a folder that cannot be removed is left. The path is
        // empty when no copy was made.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// lastPage counts from 0, so a last page of 4 means 5 pages.
int ViewerPages::pageCount() const {
    return pageTable.lastPage + 1;
}

// n is not checked here; callers keep it from 0 to pageCount() - 1.
void ViewerPages::showOnly(int n) {
    loadPage(n);
    showPage();
}

RgbFrame ViewerPages::show(int n) {
    showOnly(n);
    // The screen as a folio snapshot takes it.
    return RgbFrame{screen::captureScreen(*machine_)};
}

// Lets a caller showing many pages reuse one capture. The result is a reference, so use it before
// the next take.
const std::vector<uint8_t>& ViewerPages::show(int n, screen::ScreenCapture& capture) {
    showOnly(n);
    return capture.take(*machine_);
}

}  // namespace inspect
