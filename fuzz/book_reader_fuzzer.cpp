// Any book (compact, fuzz/compact_book.h) as inspect and check read it: the
// reader's records and findings, the content checks and the pages in reach.
#include <cstdint>
#include <span>

#include "content/layout.h"
#include "fuzz/compact_book.h"
#include "fuzz/kept_book_file.h"
#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/book_reader.h"

namespace {

void check(const inspect::BookFile& file) {
    if (file.pages.size() != file.book.pages.size() || file.book.pages.size() > MAX_PAGES) {
        __builtin_trap();  // the records and the pages go together
    }
    for (const inspect::PageRecord& page : file.pages) {
        if (page.complete && page.end > file.fileSize) {
            __builtin_trap();  // complete, yet read past the end
        }
    }
    inspect::checkBook(file, expectedDataTime);
    inspect::reachablePages(file.book);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static fuzz_book::ExpandedBook book;
    static fuzz_book::KeptBookFile kept;
    book.load(std::span(bytes, size));
    check(kept.read(book.whole()));
    kept.release();
    return 0;
}
