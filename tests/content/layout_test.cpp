// A book put together byte by byte from the layout table, with the table's
// own numbers rather than the constants of the code, read back field by field
// by the loaders and compared with what the writer makes of the same book.
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include "content_fixture.h"
#include "tools/book/book_writer.h"

namespace content_test {
namespace {

// The keys and the time stamp as the layout document gives them.
constexpr uint8_t TEXT_KEY = 0x6B;
constexpr uint8_t LABEL_KEY = 0x3D;
// In seconds since the Unix epoch, the unit of st_mtime.
constexpr long BOOK_TIME = 795175200;

// The fields stand in their stored order. The label reaches the file only when kind is 0.
struct Entry {
    int16_t kind, target, x1, y1, x2, y2;
    std::vector<uint8_t> label;  // plain
};

// textLength is kept apart from text because it may be the marker 12345, which means no text and
// is not a length. Otherwise it must equal text.size(), or the count would be read from the wrong
// place.
struct HandPage {
    int32_t seed;
    int32_t textLength;         // as stored
    std::vector<uint8_t> text;  // plain
    std::vector<Entry> entries;
};

// Low byte first, in two's complement: -5 becomes FB FF.
void append16(std::vector<uint8_t>& f, int32_t v) {
    f.push_back(static_cast<uint8_t>(v & 0xFF));
    f.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Palette, shade tables and picture take 768 + 1024 + 307200 bytes, which puts the text length at
// 308992. They use three seeds in a row, so the seeds of two pages must lie at least three apart.
std::vector<uint8_t> handBlock(const HandPage& p) {
    std::vector<uint8_t> b;
    for (int i = 0; i < 768; ++i)
        b.push_back(patternByte(p.seed, i) & 0x3F);
    for (int i = 0; i < 1024; ++i)
        b.push_back(patternByte(p.seed + 1, i));
    for (int i = 0; i < 640 * 480; ++i)
        b.push_back(patternByte(p.seed + 2, i));
    append16(b, p.textLength);
    for (uint8_t c : p.text)
        b.push_back(c ^ TEXT_KEY);
    append16(b, static_cast<int32_t>(p.entries.size()));
    for (const Entry& e : p.entries) {
        for (int16_t v : {e.kind, e.target, e.x1, e.y1, e.x2, e.y2})
            append16(b, v);
        // A button with an empty label still has its length byte and takes 13 bytes; any other
        // kind takes 12.
        if (e.kind == 0) {
            b.push_back(static_cast<uint8_t>(e.label.size()));
            for (uint8_t c : e.label)
                b.push_back(c ^ LABEL_KEY);
        }
    }
    return b;
}

// Leaves out the closing zero byte. The braces pick the iterator constructor, since a pointer does
// not convert to uint8_t.
std::vector<uint8_t> plain(const char* s) {
    return {s, s + std::strlen(s)};
}

// Between them the pages cover a text with a line break, the marker for no text and a stored
// length of 0, and hotspots with and without a label, with a negative coordinate, with a negative
// kind, or none at all. The static list is built once, so references into it stay valid.
const std::vector<HandPage>& handPages() {
    static const std::vector<HandPage> pages = {
        {10,
         12,
         plain("Hello\r\n@Bold"),
         {{0, 1, 10, 20, 110, 40, plain("Next")},
          {5, 2, 300, 200, 400, 260, {}},
          {0, 0, -5, 470, 30, 479, {}}}},
        {20, 12345, {}, {{-1, 0, 0, 0, 639, 479, {}}}},
        {30, 0, {}, {}},
    };
    return pages;
}

std::vector<uint8_t> handBook() {
    std::vector<uint8_t> f(18, 0);  // never read
    for (int i = 0; i < 384; ++i)
        f.push_back(static_cast<uint8_t>(patternByte(1, i) & 3));
    for (int i = 0; i < 1024; ++i)
        f.push_back(patternByte(2, i));
    for (int i = 0; i < 4096; ++i)
        f.push_back(patternByte(3, i));
    EXPECT_EQ(f.size(), 5522u);
    const auto& pages = handPages();
    append16(f, static_cast<int32_t>(pages.size()));
    std::vector<std::vector<uint8_t>> blocks;
    // The blocks start right behind the table, at 5524 + 4 * 3 = 5536. The first block is 309050
    // bytes long, so the second page starts at 314586.
    int32_t offset = 5524 + 4 * static_cast<int32_t>(pages.size());
    for (const HandPage& p : pages) {
        blocks.push_back(handBlock(p));
        for (int s = 0; s < 32; s += 8)
            f.push_back(static_cast<uint8_t>(offset >> s));
        offset += static_cast<int32_t>(blocks.back().size());
    }
    // The blocks can follow only now, since the table in front of them needs the size of each
    // block but the last.
    for (const auto& b : blocks)
        f.insert(f.end(), b.begin(), b.end());
    return f;
}

// The same book in the writer's terms.
book::Book writerBook() {
    book::Book b;
    for (int i = 0; i < 384; ++i)
        b.buttonPieces[i] = patternByte(1, i) & 3;
    for (int i = 0; i < 1024; ++i)
        b.cursorImages[i] = patternByte(2, i);
    for (int i = 0; i < 4096; ++i)
        b.font[i] = patternByte(3, i);
    for (const HandPage& p : handPages()) {
        book::Page page;
        for (int i = 0; i < 768; ++i)
            page.palette[i] = patternByte(p.seed, i) & 0x3F;
        for (int i = 0; i < 1024; ++i)
            page.shadeTables[i] = patternByte(p.seed + 1, i);
        for (int i = 0; i < 640 * 480; ++i)
            page.picture[i] = patternByte(p.seed + 2, i);
        // For the marker the optional stays unset. The third page gets a text that is present but
        // empty, which the writer must store as length 0 and not as the marker.
        if (p.textLength != 12345)
            page.text = p.text;
        for (const Entry& e : p.entries) {
            page.hotspots.push_back({e.kind, e.target, e.x1, e.y1, e.x2, e.y2, e.label});
        }
        b.pages.push_back(page);
    }
    return b;
}

// The cast to 16 bits brings the sign back: FB FF is first 65531 and then -5.
int16_t le16(const std::vector<uint8_t>& f, size_t at) {
    return static_cast<int16_t>(f[at] | (f[at + 1] << 8));
}
int32_t le32(const std::vector<uint8_t>& f, size_t at) {
    // The top byte is made unsigned before the shift, so that a set high bit is not shifted into
    // the sign of an int.
    return static_cast<int32_t>(f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) |
                                (static_cast<uint32_t>(f[at + 3]) << 24));
}

TEST(WrittenLayout, WriterMakesExactlyTheBytesOfTheLayoutTable) {
    std::vector<uint8_t> expected = handBook();
    std::vector<uint8_t> written = book::serialize(writerBook());
    // Sizes must agree before the loop, which indexes both vectors by the length of expected.
    ASSERT_EQ(written.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(written[i], expected[i]) << "byte " << i;
    }
    std::vector<int32_t> offsets = book::pageOffsets(writerBook());
    ASSERT_EQ(offsets.size(), handPages().size());
    for (size_t k = 0; k < offsets.size(); ++k) {
        EXPECT_EQ(offsets[k], le32(expected, 5524 + 4 * k)) << "page " << k;
    }
}

TEST(WrittenLayout, WrittenFileCarriesTheBookTime) {
    TempDirectory dir;
    std::string path = (dir.path() / "data").string();
    book::writeFile(path, handBook());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, BOOK_TIME);
    EXPECT_EQ(static_cast<size_t>(st.st_size), handBook().size());
}

class HandBuiltBook : public LoaderTest {};

TEST_F(HandBuiltBook, SharedResourcesComeFromTheirOffsets) {
    std::vector<uint8_t> f = handBook();
    writeData(f);
    loadResources();
    ASSERT_NE(cursorImages, nullptr);
    ASSERT_NE(font, nullptr);
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(buttonPieces.pieces[p][i], f[18 + 128 * p + i])
                << "piece " << p << " byte " << i;
        }
    }
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(cursorImages->bytes[i], f[402 + i]) << "cursor byte " << i;
    }
    // The second image starts halfway through the block, at 402 + 512 = 914.
    EXPECT_EQ(cursorImages->bytes[512], f[914]) << "the hand image";
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 16; ++r) {
            ASSERT_EQ(font->glyphs[g][r], f[1426 + 16 * g + r]) << "glyph " << g << " row " << r;
        }
    }
    // The count of three gives lastPage 2, which also bounds the loop below.
    EXPECT_EQ(pageTable.lastPage, le16(f, 5522) - 1);
    for (int k = 0; k <= pageTable.lastPage; ++k) {
        EXPECT_EQ(pageTable.offsets[k], le32(f, 5524 + 4 * k)) << "page " << k;
    }
}

// The expected position is worked out from the file's own offset and lengths. Pages are loaded one
// after another into the same model, so what page 0 left must not show up in the pages after it.
TEST_F(HandBuiltBook, EveryPageFieldComesFromItsPosition) {
    std::vector<uint8_t> f = handBook();
    writeData(f);
    loadResources();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        const HandPage& p = handPages()[static_cast<size_t>(k)];
        loadPage(k);
        size_t at = static_cast<size_t>(le32(f, 5524 + 4 * static_cast<size_t>(k)));
        // The three bytes of a palette entry are compared in the order they are stored, blue
        // first.
        for (int e = 0; e < 256; ++e) {
            ASSERT_EQ(palette.entries[e][0], f[at + 3 * e]) << "blue of " << e;
            ASSERT_EQ(palette.entries[e][1], f[at + 3 * e + 1]) << "green of " << e;
            ASSERT_EQ(palette.entries[e][2], f[at + 3 * e + 2]) << "red of " << e;
        }
        for (int t = 0; t < 4; ++t) {
            for (int v = 0; v < 256; ++v) {
                ASSERT_EQ(shadeTables.tables[t][v], f[at + 768 + 256 * t + v]);
            }
        }
        // Only the first and last rows are compared pixel by pixel, to name a shifted position;
        // the memcmp below covers the whole picture.
        for (int y = 0; y < 480; y += 479) {
            for (int x = 0; x < 640; ++x) {
                ASSERT_EQ(backgroundBuffer->pixels[y * 640 + x], f[at + 1792 + y * 640 + x])
                    << "pixel " << x << ", " << y;
            }
        }
        EXPECT_EQ(std::memcmp(backgroundBuffer->pixels, &f[at + 1792], 640 * 480), 0);

        size_t pos = at + 308992;
        int16_t length = le16(f, pos);
        EXPECT_EQ(length, p.textLength);
        pos += 2;
        // Neither the marker nor length 0 has text bytes behind it, so pos already stands at the
        // hotspot count.
        if (length == 12345 || length == 0) {
            EXPECT_EQ(pageText[0], 249);
        } else {
            for (int i = 0; i < length; ++i) {
                // The first check ties the loaded byte to its place in the file, the second to the
                // plain text the book was made from.
                ASSERT_EQ(pageText[i], f[pos + i] ^ TEXT_KEY) << "text byte " << i;
                ASSERT_EQ(pageText[i], p.text[static_cast<size_t>(i)]);
            }
            EXPECT_EQ(pageText[length], 249);
            pos += static_cast<size_t>(length);
        }

        int16_t count = le16(f, pos);
        pos += 2;
        EXPECT_EQ(hotspotCount, count);
        for (int i = 0; i < count; ++i) {
            const Hotspot& h = hotspots[i];
            EXPECT_EQ(h.kind, le16(f, pos));
            EXPECT_EQ(h.target, le16(f, pos + 2));
            EXPECT_EQ(h.x1, le16(f, pos + 4));
            EXPECT_EQ(h.y1, le16(f, pos + 6));
            EXPECT_EQ(h.x2, le16(f, pos + 8));
            EXPECT_EQ(h.y2, le16(f, pos + 10));
            EXPECT_EQ(hoverRects.x1[i], h.x1);
            EXPECT_EQ(hoverRects.x2[i], h.x2);
            EXPECT_EQ(hoverRects.y1[i], h.y1);
            EXPECT_EQ(hoverRects.y2[i], h.y2);
            pos += 12;
            if (h.kind == 0) {
                EXPECT_EQ(h.labelLength, f[pos]);
                for (int j = 0; j < h.labelLength; ++j) {
                    EXPECT_EQ(h.label[j], f[pos + 1 + j] ^ LABEL_KEY);
                }
                // One for the length byte, then the label; an empty label moves pos by 1.
                pos += 1 + f[pos];
            }
            // Checked against the hand-written entry as well, because the checks above take both
            // sides from file bytes and would not notice a wrong value stored there.
            const Entry& e = p.entries[static_cast<size_t>(i)];
            EXPECT_EQ(h.kind, e.kind);
            EXPECT_EQ(h.target, e.target);
            EXPECT_EQ(h.x1, e.x1);
            EXPECT_EQ(h.y2, e.y2);
            if (e.kind == 0) {
                EXPECT_EQ(std::vector<uint8_t>(h.label, h.label + h.labelLength), e.label);
            }
        }
    }
}

}  // namespace
}  // namespace content_test
