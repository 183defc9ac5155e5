// A book file read afresh for every input, its pages' memory kept from one
// input to the next and nothing else of it. What an input allocates beyond
// that is freed before the next, so that libFuzzer's leak check (which runs
// an input again and scans the heap wherever an input leaves more
// allocations than it found) runs for real leaks only, and a picture's
// memory is neither mapped afresh nor zeroed for every page of every input.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "tools/pack/inspect/book_reader.h"

namespace fuzz_book {

class KeptBookFile {
  public:
    // The file as readBook reads bytes, until release().
    const inspect::BookFile& read(std::span<const uint8_t> bytes) {
        inspect::readBook(bytes, file_, spare_);
        return file_;
    }
    // Frees all the last read holds but its pages' pictures; at the end of
    // each input.
    void release() {
        for (book::Page& page : file_.book.pages) {
            page.text.reset();
            page.hotspots = {};
            spare_.push_back(std::move(page));
        }
        file_ = inspect::BookFile{};
    }

  private:
    inspect::BookFile file_;
    std::vector<book::Page> spare_;
};

}  // namespace fuzz_book
