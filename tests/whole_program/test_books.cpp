/*
 * Builds a two-page book in memory, where each page's link leads to the other, and puts either its
 * serialized bytes or a time-stamped stub on disk as "data".
 */
#include "test_books.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/book/book_writer.h"

namespace test_books {

namespace {

book::Page solidPage(uint8_t index, const std::array<uint8_t, 3>& rgb, Rect link, int16_t target) {
    // Index 1 fills palette bytes 3 to 5 and index 2 bytes 6 to 8; tests that repaint a page
    // overwrite those same positions.
    book::Page page;
    // The palette is stored blue, green, red.
    page.palette[index * 3] = rgb[2];
    page.palette[index * 3 + 1] = rgb[1];
    page.palette[index * 3 + 2] = rgb[0];
    std::fill(page.picture.begin(), page.picture.end(), index);
    book::HotspotEntry hotspot;
    hotspot.kind = 1;  // invisible
    hotspot.target = target;
    hotspot.x1 = static_cast<int16_t>(link.x1);
    hotspot.y1 = static_cast<int16_t>(link.y1);
    hotspot.x2 = static_cast<int16_t>(link.x2);
    hotspot.y2 = static_cast<int16_t>(link.y2);
    page.hotspots.push_back(hotspot);
    return page;
}

}  // namespace

book::Book twoPageBook() {
    book::Book book;
    book.pages.push_back(solidPage(1, PAGE0_COLOUR, PAGE0_LINK, 1));
    book.pages.push_back(solidPage(2, PAGE1_COLOUR, PAGE1_LINK, 0));
    return book;
}

void writeBook(const std::string& folder, const book::Book& book) {
    book::writeFile(folder + "/data", book::serialize(book));
}

void writeStampedStub(const std::string& folder, int64_t seconds) {
    std::string path = folder + "/data";
    // The temporary stream closes at the end of this statement, so its write cannot disturb the
    // times set below.
    std::ofstream(path, std::ios::binary) << "stub";
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        throw std::runtime_error("cannot stamp " + path);
    }
}

uint8_t shown(uint8_t v) {
    // Repeating the top two bits at the bottom stretches 0..63 over 0..255: 63 gives 252 | 3 =
    // 255, and 30 gives 120 | 1 = 121.
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace test_books
