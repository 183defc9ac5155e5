// Any book (compact, fuzz/compact_book.h) as inspect and check read it: the
// reader's records and findings, whether it passes for a book, the content
// checks as check prints them and the pages in reach.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
    if (!inspect::notABook(file) && !file.opens) {
        __builtin_trap();  // passes for a book, yet the viewer refuses it
    }
    const std::vector<inspect::Finding> findings = inspect::checkBook(file, expectedDataTime);
    // The first of them as check prints them (the head's and the first
    // pages'); every one the same way, so a few serve.
    for (size_t i = 0; i < std::min<size_t>(findings.size(), 64); ++i) {
        const std::string line = inspect::describe(findings[i]);
        if (!line.ends_with(": " + findings[i].message)) {
            __builtin_trap();  // the place said, yet not the finding
        }
    }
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
