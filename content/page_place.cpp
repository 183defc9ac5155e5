/*
 * Decodes the page offsets out of the file's first bytes, then turns a last seek position back
 * into a page number by finding it among them.
 */
#include "content/page_place.h"

#include <algorithm>

namespace pages {

std::vector<uint32_t> pageOffsets(std::span<const uint8_t> head) {
    if (head.size() < PAGE_COUNT_OFFSET + 2) {
        return {};
    }
    const auto stored =
        static_cast<int16_t>(head[PAGE_COUNT_OFFSET] | head[PAGE_COUNT_OFFSET + 1] << 8);
    const int pages = std::min<int>(stored, MAX_PAGES);
    // A negative count is refused before the cast to size_t could wrap it; a count of 0 passes and
    // gives an empty list.
    if (pages < 0 || PAGE_OFFSETS_OFFSET + 4 * static_cast<size_t>(pages) > head.size()) {
        return {};
    }
    std::vector<uint32_t> offsets;
    for (int i = 0; i < pages; ++i) {
        const uint8_t* b = &head[PAGE_OFFSETS_OFFSET + 4 * static_cast<size_t>(i)];
        offsets.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                          uint32_t{b[3]} << 24);
    }
    return offsets;
}

std::optional<int> pageAt(const std::vector<uint32_t>& offsets, std::optional<uint32_t> lastSeek) {
    if (!lastSeek) {
        return std::nullopt;
    }
    // Where pages share an offset the lowest number wins: 500 in {100, 500, 500} gives 1.
    auto found = std::find(offsets.begin(), offsets.end(), *lastSeek);
    if (found == offsets.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - offsets.begin());
}

}  // namespace pages
