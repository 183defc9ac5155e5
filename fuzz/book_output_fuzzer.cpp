// Any book (compact, fuzz/compact_book.h) through the commands that draw and
// take it apart: every page as render shows it, then unpack into an empty
// folder, which is emptied again afterwards.
#include <cstdint>
#include <filesystem>
#include <span>

#include "app/viewer_state.h"
#include "fuzz/compact_book.h"
#include "fuzz/scratch_folder.h"
#include "tools/pack/build/book_builder.h"
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/inspect/book_unpacker.h"
#include "tools/pack/inspect/viewer_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    namespace fs = std::filesystem;
    static fuzz_book::ExpandedBook book;
    static inspect::BookFile file;
    book.load(std::span(bytes, size));
    const std::span<const uint8_t> data = book.whole();
    const std::string path = fuzz_scratch::writeFile(DATA_FILE_NAME, data);
    try {
        // Every input starts from the data of a freshly loaded program.
        clearViewerState();
        inspect::ViewerPages viewer(path);
        for (int n = 0; n < viewer.pageCount(); ++n) {
            viewer.show(n);
        }
    } catch (const std::runtime_error&) {
        // a book the viewer cannot start on: render says so
    }
    inspect::readBook(data, file);
    const fs::path folder = fs::path(fuzz_scratch::folder()) / "unpacked";
    fs::remove_all(folder);
    fs::create_directory(folder);
    // The first byte picks the plain manifest, so that both forms are fuzzed.
    const bool plain = size > 0 && (bytes[0] & 1) != 0;
    try {
        inspect::unpackBook(file, folder.string(), {path, pack::DEFAULT_FONT, plain});
    } catch (const std::runtime_error&) {
    }
    return 0;
}
