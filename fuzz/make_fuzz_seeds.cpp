// Writes a few small valid books into a folder, as the fuzzer's seeds:
//   make_fuzz_seeds FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "tools/book/book_writer.h"

namespace {

book::Page page(uint8_t shade, std::optional<std::vector<uint8_t>> text,
                std::vector<book::HotspotEntry> hotspots) {
    book::Page p;
    for (size_t i = 0; i < p.palette.size(); ++i) {
        p.palette[i] = static_cast<uint8_t>(i % 64);
    }
    for (size_t i = 0; i < p.shadeTables.size(); ++i) {
        p.shadeTables[i] = static_cast<uint8_t>(i + shade);
    }
    for (size_t i = 0; i < p.picture.size(); ++i) {
        p.picture[i] = static_cast<uint8_t>(i / 640 + shade);
    }
    p.text = std::move(text);
    p.hotspots = std::move(hotspots);
    return p;
}

book::HotspotEntry hotspot(int16_t kind, int16_t target, int16_t x, int16_t y, std::string label) {
    book::HotspotEntry h;
    h.kind = kind;
    h.target = target;
    h.x1 = x;
    h.y1 = y;
    h.x2 = static_cast<int16_t>(x + 120);
    h.y2 = static_cast<int16_t>(y + 24);
    h.label.assign(label.begin(), label.end());
    return h;
}

book::Book resources() {
    book::Book b;
    for (size_t i = 0; i < b.buttonPieces.size(); ++i) {
        b.buttonPieces[i] = static_cast<uint8_t>(i % 4);
    }
    for (size_t i = 0; i < b.cursorImages.size(); ++i) {
        b.cursorImages[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 15);
    }
    for (size_t i = 0; i < b.font.size(); ++i) {
        b.font[i] = static_cast<uint8_t>(i * 37);
    }
    return b;
}

std::vector<uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    try {
        book::Book bare = resources();
        bare.pages.push_back(page(0, std::nullopt, {}));

        book::Book linked = resources();
        linked.pages.push_back(page(1, text("A first page.\r\nWith @marked words and more."),
                                    {hotspot(0, 1, 40, 400, "Next"), hotspot(3, 2, 500, 20, "")}));
        linked.pages.push_back(page(2, text(""), {hotspot(0, 0, 40, 400, "Back")}));
        linked.pages.push_back(page(
            3, std::vector<uint8_t>(2000, 'x'),
            {hotspot(0, 0, 1, 1, std::string(79, 'L')), hotspot(0, 1, 200, 1, ""),
             hotspot(-1, 7, 0, 0, ""), hotspot(0, 2, 400, 1, "Last"), hotspot(1, 0, 10, 10, ""),
             hotspot(0, 0, 1, 200, "a"), hotspot(0, 1, 200, 200, "bb"),
             hotspot(0, 2, 400, 200, "ccc"), hotspot(2, 1, 600, 400, "")}));

        book::writeFile(folder + "/bare", book::serialize(bare));
        book::writeFile(folder + "/linked", book::serialize(linked));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
