// Any book (compact, fuzz/compact_book.h) through the commands that draw and
// take it apart: one input in sixteen drawn as sheet draws it; every page
// shown by the viewer as render shows it, started afresh for each input on
// one virtual PC (the first and the last page taken off the screen as
// render's picture; the rest only shown, since taking the screen is the same
// loop over every pixel whatever the page); then unpack into an empty
// folder. A book that unpack says it carries over whole builds again from
// what unpack wrote, into the same book as the viewer reads it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/viewer_state.h"
#include "content/layout.h"
#include "fuzz/compact_book.h"
#include "fuzz/kept_book_file.h"
#include "fuzz/scratch_folder.h"
#include "tools/book/book_writer.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/manifest.h"
#include "tools/pack/commands.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"
#include "tools/pack/inspect/viewer_pages.h"
#include "tools/png/indexed_encoder.h"
#include "tools/screen/snapshot.h"

namespace {

namespace fs = std::filesystem;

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

void drawSheet(const std::string& path) {
    std::string words[] = {path, "-o", fuzz_scratch::folder() + "/sheet.png"};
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

// The two pointer images of the block; the bytes after each are never read.
bool samePointerImages(const book::Book& a, const book::Book& b) {
    constexpr size_t IMAGE = size_t{CURSOR_IMAGE_WIDTH} * CURSOR_IMAGE_HEIGHT;
    for (size_t start : {size_t{0}, size_t{HAND_IMAGE_OFFSET}}) {
        if (!std::equal(a.cursorImages.begin() + start, a.cursorImages.begin() + start + IMAGE,
                        b.cursorImages.begin() + start)) {
            return false;
        }
    }
    return true;
}

bool sameAsTheViewerReadsIt(const book::Book& a, const book::Book& b) {
    if (a.buttonPieces != b.buttonPieces || !samePointerImages(a, b) || a.font != b.font ||
        a.pages.size() != b.pages.size()) {
        return false;
    }
    for (size_t k = 0; k < a.pages.size(); ++k) {
        const book::Page& x = a.pages[k];
        const book::Page& y = b.pages[k];
        if (x.palette != y.palette || x.shadeTables != y.shadeTables || x.picture != y.picture ||
            x.text.value_or(std::vector<uint8_t>{}) != y.text.value_or(std::vector<uint8_t>{}) ||
            x.hotspots.size() != y.hotspots.size()) {
            return false;
        }
        for (size_t i = 0; i < x.hotspots.size(); ++i) {
            const book::HotspotEntry& h = x.hotspots[i];
            const book::HotspotEntry& g = y.hotspots[i];
            if (h.kind != g.kind || h.target != g.target || h.x1 != g.x1 || h.y1 != g.y1 ||
                h.x2 != g.x2 || h.y2 != g.y2 || h.label != g.label) {
                return false;
            }
        }
    }
    return true;
}

// Unpacks file into an empty folder; where unpack says it carries the book
// over whole, builds it again from there.
void unpackAndBuild(const inspect::BookFile& file, const std::string& path, bool plain) {
    const fs::path folder = fs::path(fuzz_scratch::folder()) / "unpacked";
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::vector<std::string> lost;
    try {
        // Pictures written fast: build reads each back and the book it makes
        // is compared, whatever the PNG's size. The encoder is kept from one
        // input to the next: every page stands on the same picture, which it
        // then compresses once, each page's palette written afresh. A few
        // kept, so that it soon reuses its memory for each input's new shade
        // tables (an input that leaves more allocations than it found is run
        // again for the leak check).
        static png::IndexedEncoder pictures(png::Compression::fast, png::IndexedEncoder::KEPT_BYTES,
                                            16);
        lost = inspect::unpackBook(file, folder.string(),
                                   {path,
                                    pack::DEFAULT_FONT,
                                    plain,
                                    png::Compression::fast,
                                    &pictures,
                                    {path, pack::DEFAULT_FONT}});
    } catch (const std::runtime_error&) {
        return;  // a book unpack cannot take apart: it says so
    }
    if (plain || !lost.empty() || !file.opens || !file.findings.empty()) {
        return;  // a book outside the layout, or one unpack says it changes
    }
    pack::BuildOptions options;
    options.dither = false;
    options.warn = [](const std::string&) {};
    try {
        const book::Book rebuilt =
            pack::buildBook(pack::readManifest((folder / pack::MANIFEST_NAME).string()), options);
        if (!sameAsTheViewerReadsIt(inspect::readBook(book::serialize(rebuilt)).book, file.book)) {
            __builtin_trap();  // unpack said whole, yet the book built again differs
        }
    } catch (const pack::BuildError&) {
        __builtin_trap();  // unpack said whole, yet build refuses what it wrote
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static fuzz_book::ExpandedBook book;
    static fuzz_book::KeptBookFile kept;
    book.load(std::span(bytes, size));
    const std::span<const uint8_t> data = book.whole();
    const std::string path = fuzz_scratch::writeFile(DATA_FILE_NAME, data);
    // The sheet first: its machine ends the kept one, which the pages then
    // start again within the same input, so that the input leaves no more
    // allocations than it found (else the leak check runs it again).
    if (oneInSixteen(std::span(bytes, size))) {
        drawSheet(path);
    }
    showPages(path);
    // The first byte picks the plain manifest, so that both forms are fuzzed.
    const bool plain = size > 0 && (bytes[0] & 1) != 0;
    unpackAndBuild(kept.read(data), path, plain);
    kept.release();
    return 0;
}
