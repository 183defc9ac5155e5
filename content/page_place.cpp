#include "content/page_place.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "content/layout.h"

namespace pages {

std::vector<uint32_t> readPageOffsets(const std::string& book) {
    std::ifstream in(std::filesystem::path(book) / DATA_FILE_NAME, std::ios::binary);
    uint8_t count[2];
    if (!in.seekg(PAGE_COUNT_OFFSET) || !in.read(reinterpret_cast<char*>(count), 2)) {
        return {};
    }
    int pages = std::min<int>(static_cast<int16_t>(count[0] | count[1] << 8), MAX_PAGES);
    std::vector<uint32_t> offsets;
    for (int i = 0; i < pages; ++i) {
        uint8_t b[4];
        if (!in.read(reinterpret_cast<char*>(b), 4)) {
            return {};
        }
        offsets.push_back(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                          uint32_t{b[3]} << 24);
    }
    return offsets;
}

std::optional<int> pageAt(const std::vector<uint32_t>& offsets, std::optional<uint32_t> lastSeek) {
    if (!lastSeek) {
        return std::nullopt;
    }
    auto found = std::find(offsets.begin(), offsets.end(), *lastSeek);
    if (found == offsets.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - offsets.begin());
}

}  // namespace pages
