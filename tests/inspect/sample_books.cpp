/*
 * Fills Book models with formula-made content, so that expected values can be worked out by hand
 * and pages with different seeds differ. One builder returns just the model and leaves serializing
 * to the caller; the other also lays the same model out as bytes itself. The position functions
 * walk a model to find where a field lies in its serialized bytes, and the put functions overwrite
 * it there, so the model must still match the bytes when a position is taken. Writing to disk is
 * the last step, as it also sets the file's time.
 */
#include "tests/inspect/sample_books.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "tools/book/book_writer.h"

namespace inspect_test {
namespace {

// The width is one 8-pixel cell per label character plus two more: "Next" at x 40 ends at 40 + 8 *
// 6 = 88.
book::HotspotEntry button(const std::string& label, int16_t target, int16_t x1, int16_t y1) {
    book::HotspotEntry h;
    h.kind = BUTTON_KIND;
    h.target = target;
    h.label = glyphs(label);
    h.x1 = x1;
    h.y1 = y1;
    h.x2 = static_cast<int16_t>(x1 + 8 * (label.size() + 2));
    h.y2 = static_cast<int16_t>(y1 + 16);
    return h;
}

book::Page page(int seed) {
    book::Page p;
    for (int i = 0; i < 256; ++i) {
        // Dark colours, under which the text reads well.
        p.palette[i * 3 + 0] = static_cast<uint8_t>((i + seed) % 16);
        p.palette[i * 3 + 1] = static_cast<uint8_t>((i * 3 + seed) % 16);
        p.palette[i * 3 + 2] = static_cast<uint8_t>((i * 7 + seed) % 16);
    }
    for (int t = 0; t < 4; ++t) {
        for (int v = 0; v < 256; ++v) {
            // The remainder keeps shade results, like the picture's indices below, under 230, so
            // neither refers to palette entries 230 to 255. With seed 17, table 1 maps 100 to (300
            // + 17) % 230 = 87.
            p.shadeTables[t * 256 + v] = static_cast<uint8_t>((v * (t + 2) + seed) % 230);
        }
    }
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            p.picture[y * SCREEN_WIDTH + x] = static_cast<uint8_t>((x / 4 + y * 3 + seed) % 230);
        }
    }
    return p;
}

// Copies into place without growing the vector, so bytes must already reach past the end of all
// three blocks. The page count and page offsets are left to the caller.
void putHead(std::vector<uint8_t>& bytes, const book::Book& b) {
    std::copy(b.buttonPieces.begin(), b.buttonPieces.end(), bytes.begin() + BUTTON_PIECES_OFFSET);
    std::copy(b.cursorImages.begin(), b.cursorImages.end(), bytes.begin() + CURSOR_IMAGES_OFFSET);
    std::copy(b.font.begin(), b.font.end(), bytes.begin() + FONT_OFFSET);
}

}  // namespace

book::HotspotEntry area(int16_t kind, int16_t target, int16_t x1, int16_t y1, int16_t x2,
                        int16_t y2) {
    book::HotspotEntry h;
    h.kind = kind;
    h.target = target;
    h.x1 = x1;
    h.y1 = y1;
    h.x2 = x2;
    h.y2 = y2;
    return h;
}

std::vector<uint8_t> glyphs(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

book::Book cleanBook() {
    book::Book b;
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        for (int r = 2; r < 14; ++r) {
            // The cast keeps the low byte of the product. Row 2 of glyph 65 is 65 ^ 74 = 11.
            b.font[g * GLYPH_HEIGHT + r] = static_cast<uint8_t>(g ^ (r * 37));
        }
    }
    for (int i = 0; i < BUTTON_PIECES_SIZE; ++i) {
        b.buttonPieces[i] = static_cast<uint8_t>((i / 8 + i) % 4);
    }
    for (int i = 0; i < CURSOR_IMAGES_SIZE; ++i) {
        b.cursorImages[i] = static_cast<uint8_t>(i % 19 == 0 ? 0 : i % 200);
    }

    book::Page cover = page(0);
    cover.text = glyphs(" Welcome to the@tour of the\r\n @gallery and its rooms.");
    cover.hotspots.push_back(button("Next", 1, 40, 432));
    cover.hotspots.push_back(button("Last page", 2, 208, 432));
    // Areas 70 wide at a step of 80 leave gaps of 10 between them. The fourth, i = 3, spans x 260
    // to 330, has the negative kind and leads to page 2.
    for (int16_t i = 0; i < 7; ++i) {
        cover.hotspots.push_back(
            area(static_cast<int16_t>(i == 3 ? -4 : 1), static_cast<int16_t>(1 + i % 2),
                 static_cast<int16_t>(20 + 80 * i), 100, static_cast<int16_t>(90 + 80 * i), 300));
    }
    book::Page plain = page(17);
    // Clear of page 0's hotspots, which start at y 100, so a press here also stops on page 0.
    plain.hotspots.push_back(button("Back", 0, 8, 0));

    book::Page full = page(40);
    std::vector<uint8_t> text;
    while (text.size() < MAX_TEXT) {
        for (int c = 0; c < 78; ++c) {
            // The size grows along with c, so letters advance by two: the first row runs a, c, e,
            // and the second, starting at size 80, begins with c.
            text.push_back(static_cast<uint8_t>('a' + (text.size() + c) % 26));
        }
        text.push_back(13);
        text.push_back(10);
    }
    // Each pass adds 80 bytes and may overshoot; the cut can fall anywhere in a row.
    text.resize(MAX_TEXT);
    full.text = text;
    // Away from page 0's hotspots, so that a click here stops on page 0.
    full.hotspots.push_back(area(2, 0, 0, 310, 640, 420));
    full.hotspots.push_back(button("End", 0, 520, 432));

    b.pages = {cover, plain, full};
    return b;
}

int32_t hotspotCountPosition(const book::Book& b, int pageIndex) {
    const book::Page& p = b.pages[pageIndex];
    // A page without text adds no bytes here, since NO_TEXT sits in the length field itself.
    int32_t text = p.text ? static_cast<int32_t>(p.text->size()) : 0;
    return book::pageOffsets(b)[pageIndex] + TEXT_POSITION + text;
}

int32_t hotspotPosition(const book::Book& b, int pageIndex, int hotspot) {
    // Skips the 16-bit count. Only buttons carry a length byte and a label, so in cleanBook
    // hotspot 2 of page 0 lies two field blocks plus 5 + 10 bytes further on.
    int32_t at = hotspotCountPosition(b, pageIndex) + 2;
    for (int i = 0; i < hotspot; ++i) {
        const book::HotspotEntry& h = b.pages[pageIndex].hotspots[i];
        at += HOTSPOT_FIELDS_SIZE +
              (h.kind == BUTTON_KIND ? 1 + static_cast<int32_t>(h.label.size()) : 0);
    }
    return at;
}

// Low byte first: -4 is stored as FC FF. A position past the end throws instead of growing the
// vector.
void put16(std::vector<uint8_t>& bytes, int32_t at, int16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value & 0xFF);
    bytes.at(at + 1) = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& bytes, int32_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    }
}

ByteBuiltBook byteBuiltBook() {
    ByteBuiltBook out;
    book::Book& b = out.expected;
    for (int i = 0; i < FONT_SIZE; ++i) {
        b.font[i] = static_cast<uint8_t>(i * 7 % 251);
    }
    for (int i = 0; i < BUTTON_PIECES_SIZE; ++i) {
        b.buttonPieces[i] = static_cast<uint8_t>(i % 3 + 1);
    }
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < CURSOR_IMAGE_WIDTH * CURSOR_IMAGE_HEIGHT; ++i) {
            b.cursorImages[half * HAND_IMAGE_OFFSET + i] =
                static_cast<uint8_t>((i * 5 + half) % 7 * 30);
        }
    }
    book::Page first = page(3);
    first.text = glyphs(" plain @gold plain\r\nsecond row");
    first.hotspots.push_back(button("Go", 1, 100, 50));
    first.hotspots.push_back(area(7, 1, 300, 300, 400, 400));
    book::Page second = page(9);
    second.hotspots.push_back(button("Home", 0, 8, 448));
    b.pages = {first, second};

    int32_t pageCount = 2;
    int32_t at = PAGE_OFFSETS_OFFSET + 4 * pageCount;
    out.bytes.assign(static_cast<size_t>(at), 0xEE);  // bytes 0 to 17: never read
    putHead(out.bytes, b);
    put16(out.bytes, PAGE_COUNT_OFFSET, static_cast<int16_t>(pageCount));
    for (int k = 0; k < pageCount; ++k) {
        // The size before the block is appended is this page's offset, so the entry must be
        // written before the insert below.
        put32(out.bytes, PAGE_OFFSETS_OFFSET + 4 * k, static_cast<int32_t>(out.bytes.size()));
        const book::Page& p = b.pages[k];
        // Sized to end where the text length belongs, so the first push16 lands on that field.
        std::vector<uint8_t> block(TEXT_LENGTH_POSITION);
        std::copy(p.palette.begin(), p.palette.end(), block.begin() + PALETTE_POSITION);
        std::copy(p.shadeTables.begin(), p.shadeTables.end(),
                  block.begin() + SHADE_TABLES_POSITION);
        std::copy(p.picture.begin(), p.picture.end(), block.begin() + PICTURE_POSITION);
        auto push16 = [&](int16_t v) {
            block.push_back(static_cast<uint8_t>(v & 0xFF));
            block.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        };
        if (p.text) {
            push16(static_cast<int16_t>(p.text->size()));
            for (uint8_t c : *p.text) {
                // Only the stored bytes are XORed with the key; the length before them and the
                // expected model stay plain.
                block.push_back(c ^ textKey);
            }
        } else {
            push16(NO_TEXT);
        }
        push16(static_cast<int16_t>(p.hotspots.size()));
        for (const book::HotspotEntry& h : p.hotspots) {
            for (int16_t v : {h.kind, h.target, h.x1, h.y1, h.x2, h.y2}) {
                push16(v);
            }
            if (h.kind == BUTTON_KIND) {
                block.push_back(static_cast<uint8_t>(h.label.size()));
                for (uint8_t c : h.label) {
                    block.push_back(c ^ labelKey);
                }
            }
        }
        out.bytes.insert(out.bytes.end(), block.begin(), block.end());
    }
    return out;
}

void writeBook(const std::string& path, const std::vector<uint8_t>& bytes) {
    {
        // The inner scope closes the stream before the time is set; a later flush would change the
        // modification time again.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }
    utimbuf times{expectedDataTime, expectedDataTime};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

}  // namespace inspect_test
