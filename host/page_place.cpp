#include "host/page_place.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "content/layout.h"
#include "content/page_place.h"
#include "tools/input/input_file.h"

namespace host {

std::vector<uint32_t> readPageOffsets(const std::string& book) {
    std::vector<uint8_t> head(pages::PAGE_TABLE_END);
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
    if (got < 0) {
        return {};
    }
    head.resize(static_cast<size_t>(got));
    return pages::pageOffsets(head);
}

}  // namespace host
