// Serializes a Book to the exact layout of "data" and stamps its time.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/book/book.h"

namespace book {

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file's bytes: the head, the page table and the page blocks one after
// another. Throws WriteError for what the layout cannot hold (no pages or
// more than MAX_PAGES, a picture not PICTURE_SIZE, text over MAX_TEXT, more
// than MAX_HOTSPOTS hotspots, a label over MAX_LABEL).
std::vector<uint8_t> serialize(const Book& book);

// Where each page's block starts in serialize()'s output.
std::vector<int32_t> pageOffsets(const Book& book);

// Writes bytes to path as an output (tools/output: atomically, only over a
// regular file that is none of the inputs) stamped with expectedDataTime. A
// failure leaves any earlier file at path as it was. Throws WriteError.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes,
               const std::vector<std::string>& inputs = {});

// Sets the last-write time of an existing regular file to expectedDataTime.
void stamp(const std::string& path);

}  // namespace book
