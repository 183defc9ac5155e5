// Any book (compact, fuzz/compact_book.h) taken apart as unpack takes it,
// into an empty folder. A book that unpack says it carries over whole builds
// again from what unpack wrote, into the same book as the viewer reads it.
// (The commands that draw a book are fuzzed by book_output_fuzzer.)
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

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
#include "tools/png/indexed_encoder.h"

namespace {

namespace fs = std::filesystem;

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
    // unpack takes the book from memory; on disk it is the file its outputs
    // must never replace, which it knows by device and inode, not by what it
    // holds: written once.
    static const std::string path = fuzz_scratch::writeFile(DATA_FILE_NAME, data);
    // The first byte picks the plain manifest, so that both forms are fuzzed.
    const bool plain = size > 0 && (bytes[0] & 1) != 0;
    unpackAndBuild(kept.read(data), path, plain);
    kept.release();
    return 0;
}
