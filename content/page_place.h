// Which page the viewer shows, seen from outside as a monitor cannot: loading
// a page moves the file position of "data" to that page's offset in the
// book's page table, and nothing the viewer does after moves it again. For
// the hosts (the window's --watch, the web page's reader aids), which read
// the head of the file themselves, not through the virtual PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "content/layout.h"

namespace pages {

// The head of "data" up to the end of the longest page table.
constexpr size_t PAGE_TABLE_END = PAGE_OFFSETS_OFFSET + 4 * size_t{MAX_PAGES};

// The page table as the viewer reads it (at most MAX_PAGES entries) from the
// first bytes of "data" (PAGE_TABLE_END of them, or the whole file if it is
// shorter); empty when they do not hold the table.
std::vector<uint32_t> pageOffsets(std::span<const uint8_t> head);

// The page whose offset is lastSeek; nullopt when none is.
std::optional<int> pageAt(const std::vector<uint32_t>& offsets, std::optional<uint32_t> lastSeek);

}  // namespace pages
