// Writes FOLDER/data: a two-page book for the host's measurements. Page 0 and
// page 1 are one colour each (index 1 and 2); an invisible hotspot on each,
// (100,100)-(300,200), leads to the other page.
#include <cstdio>
#include <exception>

#include "tools/book/book_writer.h"

namespace {

book::Page solidPage(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, int16_t target) {
    book::Page page;
    page.palette[index * 3] = blue;  // stored blue, green, red
    page.palette[index * 3 + 1] = green;
    page.palette[index * 3 + 2] = red;
    std::fill(page.picture.begin(), page.picture.end(), index);
    book::HotspotEntry link;
    link.kind = 1;
    link.target = target;
    link.x1 = 100;
    link.y1 = 100;
    link.x2 = 300;
    link.y2 = 200;
    page.hotspots.push_back(link);
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: folio_bench_book FOLDER\n", stderr);
        return 2;
    }
    book::Book book;
    book.pages.push_back(solidPage(1, 30, 20, 10, 1));
    book.pages.push_back(solidPage(2, 63, 5, 50, 0));
    try {
        book::writeFile(std::string(argv[1]) + "/data", book::serialize(book));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "folio_bench_book: %s\n", error.what());
        return 1;
    }
    return 0;
}
