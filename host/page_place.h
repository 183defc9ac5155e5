// The page table of a book on the host's disk, for finding the page shown
// (content/page_place.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The page table of the book's "data" as the viewer reads it (at most
// MAX_PAGES entries); empty when the file or its table cannot be read.
std::vector<uint32_t> readPageOffsets(const std::string& book);

}  // namespace host
