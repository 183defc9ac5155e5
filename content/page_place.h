// Which page the viewer shows, seen from outside as a monitor cannot: loading
// a page moves the file position of "data" to that page's offset in the
// book's page table, and nothing the viewer does after moves it again. For
// the hosts (the window's --watch, the web page's reader aids): the book is
// read with the standard library, not through the virtual PC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pages {

// The page table of the book's "data" as the viewer reads it (at most
// MAX_PAGES entries); empty when the file or its table cannot be read.
std::vector<uint32_t> readPageOffsets(const std::string& book);

// The page whose offset is lastSeek; nullopt when none is.
std::optional<int> pageAt(const std::vector<uint32_t>& offsets, std::optional<uint32_t> lastSeek);

}  // namespace pages
