// Books as the fuzzers take them: a data file with each page block's picture
// left out, so that an input is a few kilobytes of structure rather than
// megabytes of pixels that no branch reads. Page offsets count in the compact
// bytes. ExpandedBook serves the whole book they stand for: a fixed picture
// stands at each page block's picture position, and the page table says where
// the blocks then start.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fuzz_book {

class ExpandedBook {
  public:
    ExpandedBook() = default;
    explicit ExpandedBook(std::span<const uint8_t> compact) { load(compact); }
    // Stands for another compact book, in the buffers of the last one.
    void load(std::span<const uint8_t> compact);

    int64_t size() const;
    // Copies up to count bytes at offset into into: the number copied, 0 at or
    // past the end.
    int32_t read(int64_t offset, uint8_t* into, int32_t count) const;
    // The whole book, for readers that take bytes.
    std::vector<uint8_t> bytes() const;
    // The same, in a buffer of this book's kept from one load to the next:
    // valid until the next load or call. A fuzzer's inputs then cost a copy
    // each, not fresh pages of memory.
    std::span<const uint8_t> whole();

  private:
    std::vector<uint8_t> compact_;   // the page table rewritten to full offsets
    std::vector<int64_t> pictures_;  // compact positions a picture goes in front of, ascending
    std::vector<uint8_t> whole_;     // whole()'s buffer
};

// The inverse, for seeds: a data file with the picture of each page whose
// block lies wholly in the file cut out and the page table rewritten.
std::vector<uint8_t> compactBook(std::span<const uint8_t> data);

}  // namespace fuzz_book
