// Any book (compact, fuzz/compact_book.h) through the commands that draw it:
// one input in sixteen drawn as sheet draws it, from a file of its own name;
// every page shown by the viewer as render shows it, started afresh for each
// input on one virtual PC. The first and the last page are taken off the
// screen into one kept capture (render's own picture is the same loop into
// fresh memory, a third of the run for every input); the rest are only shown,
// since taking the screen is the same loop whatever the page. Unpack and the
// round trip through build are fuzzed by book_unpack_fuzzer.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "app/viewer_state.h"
#include "content/layout.h"
#include "fuzz/compact_book.h"
#include "fuzz/scratch_folder.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/screen/snapshot.h"

namespace {

// One virtual PC for the run, the viewer started on it afresh for each input
// as render starts it: every input from the data of a freshly loaded program,
// the blocks of the last given back. Only one machine exists at a time: the
// sheet, which starts its own, ends it.
std::optional<inspect::ViewerPages> viewer;

void showPages(const std::string& path) {
    try {
        if (viewer) {
            viewer->restart();
        } else {
            clearViewerState();
            viewer.emplace(path);
        }
        const int last = viewer->pageCount() - 1;
        for (int n = 0; n <= last; ++n) {
            if (n == 0 || n == last) {
                static screen::ScreenCapture capture;  // its megabyte mapped once
                viewer->show(n, capture);
            } else {
                viewer->showOnly(n);
            }
        }
    } catch (const std::runtime_error&) {
        // a book the viewer cannot start on: render says so
    }
}

// The sheet of a book under a name of its own, as an author keeps one: the
// viewer then reads a copy named as it expects.
void drawSheet(std::span<const uint8_t> data) {
    std::string words[] = {fuzz_scratch::writeFile("book", data), "-o",
                           fuzz_scratch::folder() + "/sheet.png"};
    char* args[] = {words[0].data(), words[1].data(), words[2].data()};
    viewer.reset();
    clearViewerState();
    // A book sheet refuses is said on standard error, status 1.
    pack::sheetCommand(pack::Arguments(args, std::size(args)));
}

// One input in sixteen, by a hash of all its bytes: no one byte serves,
// since a book's first bytes are button pieces, nearly all 0.
bool oneInSixteen(std::span<const uint8_t> bytes) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const uint8_t b : bytes) {
        hash = (hash ^ b) * 16777619u;
    }
    return (hash & 15) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static fuzz_book::ExpandedBook book;
    book.load(std::span(bytes, size));
    const std::span<const uint8_t> data = book.whole();
    // The sheet first: its machine ends the kept one, which the pages then
    // start again within the same input, so that the input leaves no more
    // allocations than it found (else the leak check runs it again).
    if (oneInSixteen(std::span(bytes, size))) {
        drawSheet(data);
    }
    showPages(fuzz_scratch::writeFile(DATA_FILE_NAME, data));
    return 0;
}
