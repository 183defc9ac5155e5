#include "host/page_place.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "content/layout.h"
#include "tools/input/input_file.h"

namespace host {

std::vector<uint32_t> readPageOffsets(const std::string& book) {
    std::vector<uint8_t> head(PAGE_OFFSETS_OFFSET + 4 * size_t{MAX_PAGES});
    ssize_t got = -1;
    try {
        // Never waits: a data file that is a FIFO or a device has no pages.
        input::OpenFile file =
            input::openFile((std::filesystem::path(book) / DATA_FILE_NAME).string());
        do {
            got = pread(file.fd(), head.data(), head.size(), 0);
        } while (got < 0 && errno == EINTR);
    } catch (const input::Error&) {
        return {};
    }
    if (got < PAGE_COUNT_OFFSET + 2) {
        return {};
    }
    const auto stored =
        static_cast<int16_t>(head[PAGE_COUNT_OFFSET] | head[PAGE_COUNT_OFFSET + 1] << 8);
    const int pages = std::min<int>(stored, MAX_PAGES);
    if (pages < 0 || PAGE_OFFSETS_OFFSET + 4 * pages > got) {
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
    auto found = std::find(offsets.begin(), offsets.end(), *lastSeek);
    if (found == offsets.end()) {
        return std::nullopt;
    }
    return static_cast<int>(found - offsets.begin());
}

}  // namespace host
