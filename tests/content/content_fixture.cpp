/*
 * Makes repeatable book content for the loader tests, both as book objects and as the raw bytes of
 * a book file, and describes the state a load should leave behind. Seeds drive the content, so the
 * same arguments give the same bytes. PageState copies the page globals out and back in, and
 * expectedAfterLoading works out the new state from a page and the state before it. Capturing and
 * installing need backgroundBuffer, so startMachine has to come first, with a heap large enough
 * for the frame buffers.
 */
#include "content_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "app/frame_buffers.h"
#include "content/loaders.h"

namespace content_test {

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion returns from this function only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(out.good()) << path;
}

// Low byte first, and just the low 16 bits are kept: 0x1234 is written as 34 12, and -1 as FF FF.
void put16(std::vector<uint8_t>& out, int32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, int32_t value) {
    // Shifting the unsigned bits treats negative values like any others; the low byte goes out
    // first.
    uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

uint8_t patternByte(int32_t seed, int32_t i) {
    // Unsigned arithmetic wraps by definition, so the bytes are the same on every platform. Seed 0
    // gives 0 for i = 0 and, from x = 0x9E3779B1, 0xBB ^ 0x9E = 0x25 for i = 1.
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(seed) * 40503u;
    return static_cast<uint8_t>((x >> 13) ^ (x >> 24));
}

std::vector<uint8_t> pattern(int32_t seed, int32_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i) {
        // A byte depends on the seed and its index, not on the size, so a shorter pattern is the
        // beginning of a longer one with the same seed.
        bytes[static_cast<size_t>(i)] = patternByte(seed, i);
    }
    return bytes;
}

book::Page patternPage(int32_t seed, std::optional<std::vector<uint8_t>> text,
                       std::vector<book::HotspotEntry> hotspots) {
    book::Page page;
    // Three seeds go to each page, so its parts differ from each other and from those of the next
    // page: seed 1 uses 4, 5 and 6, seed 2 uses 7, 8 and 9.
    page.palette = patternArray<PALETTE_SIZE>(seed * 3 + 1);
    for (uint8_t& b : page.palette) {
        // Keeps the colour values within 0 to 63, the range of a 6-bit DAC.
        b &= 0x3F;
    }
    page.shadeTables = patternArray<SHADE_TABLES_SIZE>(seed * 3 + 2);
    page.picture = pattern(seed * 3 + 3, PICTURE_SIZE);
    page.text = std::move(text);
    page.hotspots = std::move(hotspots);
    return page;
}

book::HotspotEntry button(int16_t target, int16_t x1, int16_t y1, std::vector<uint8_t> label) {
    book::HotspotEntry h;
    h.kind = BUTTON_KIND;
    h.target = target;
    h.x1 = x1;
    h.y1 = y1;
    // Adding to an int16_t gives an int, hence the casts; x1 and y1 must leave room for the 100
    // and the 20.
    h.x2 = static_cast<int16_t>(x1 + 100);
    h.y2 = static_cast<int16_t>(y1 + 20);
    h.label = std::move(label);
    return h;
}

book::HotspotEntry invisible(int16_t kind, int16_t target, int16_t x1, int16_t y1, int16_t x2,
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

book::Book patternResources() {
    book::Book b;
    b.buttonPieces = patternArray<BUTTON_PIECES_SIZE>(901);
    for (uint8_t& v : b.buttonPieces) {
        // Limits the piece values to 0 to 3.
        v &= 3;
    }
    b.cursorImages = patternArray<CURSOR_IMAGES_SIZE>(902);
    b.font = patternArray<FONT_SIZE>(903);
    return b;
}

std::vector<uint8_t> rawHead(int32_t pageCount, const std::vector<int32_t>& offsets) {
    book::Book r = patternResources();
    // Zeroed up to the page count, so gaps between the resources read as 0 and the count appended
    // below lands exactly at its offset.
    std::vector<uint8_t> f(PAGE_COUNT_OFFSET, 0);
    std::copy(r.buttonPieces.begin(), r.buttonPieces.end(), f.begin() + BUTTON_PIECES_OFFSET);
    std::copy(r.cursorImages.begin(), r.cursorImages.end(), f.begin() + CURSOR_IMAGES_OFFSET);
    std::copy(r.font.begin(), r.font.end(), f.begin() + FONT_OFFSET);
    // The count is written as given and not checked against the offsets, so a test can make a head
    // whose two parts disagree.
    put16(f, pageCount);
    for (int32_t o : offsets) {
        put32(f, o);
    }
    return f;
}

std::vector<uint8_t> rawBook(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<int32_t> offsets;
    // The first block starts right behind the offset table, which takes 4 bytes a block. With two
    // blocks of 10 and 20 bytes the offsets are the table's start plus 8 and plus 18.
    int32_t at = PAGE_OFFSETS_OFFSET + 4 * static_cast<int32_t>(blocks.size());
    for (const auto& b : blocks) {
        offsets.push_back(at);
        at += static_cast<int32_t>(b.size());
    }
    std::vector<uint8_t> f = rawHead(static_cast<int32_t>(blocks.size()), offsets);
    for (const auto& b : blocks) {
        f.insert(f.end(), b.begin(), b.end());
    }
    return f;
}

// The tail follows the picture unchanged, so a test can put any bytes, well formed or not, where
// the text and hotspots belong.
std::vector<uint8_t> blockWithTail(int32_t seed, const std::vector<uint8_t>& tail) {
    book::Page page = patternPage(seed, std::nullopt, {});
    // Sized once and copied into: GCC 12 misreads vector::insert's growth
    // from a known size as out of bounds (-Warray-bounds).
    std::vector<uint8_t> b(page.palette.size() + page.shadeTables.size() + page.picture.size() +
                           tail.size());
    auto at = std::copy(page.palette.begin(), page.palette.end(), b.begin());
    at = std::copy(page.shadeTables.begin(), page.shadeTables.end(), at);
    at = std::copy(page.picture.begin(), page.picture.end(), at);
    std::copy(tail.begin(), tail.end(), at);
    return b;
}

void putEntry(std::vector<uint8_t>& out, const book::HotspotEntry& e, int32_t storedLabelLength) {
    for (int16_t v : {e.kind, e.target, e.x1, e.y1, e.x2, e.y2}) {
        put16(out, v);
    }
    if (e.kind == BUTTON_KIND) {
        // A negative storedLabelLength stores the label's true length; any other value is stored
        // as it is, which lets the length byte contradict the label behind it. Entries of other
        // kinds end after the six numbers.
        out.push_back(
            static_cast<uint8_t>(storedLabelLength < 0 ? e.label.size() : storedLabelLength));
        for (uint8_t c : e.label) {
            // Labels are stored XORed with the key; the length byte is not.
            out.push_back(c ^ labelKey);
        }
    }
}

bool sameHotspot(const Hotspot& a, const Hotspot& b) {
    // Compares whole records, so label bytes beyond labelLength count as well.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameState(const PageState& actual, const PageState& expected) {
    // Gives the index of the first differing byte, or -1 if there is none, so a failed check shows
    // where the two states part.
    auto firstDifference = [](const void* a, const void* b, size_t n) -> long {
        const auto* x = static_cast<const uint8_t*>(a);
        const auto* y = static_cast<const uint8_t*>(b);
        for (size_t i = 0; i < n; ++i) {
            if (x[i] != y[i]) {
                return static_cast<long>(i);
            }
        }
        return -1;
    };
    EXPECT_EQ(firstDifference(&actual.palette, &expected.palette, sizeof(Palette)), -1)
        << "palette";
    EXPECT_EQ(firstDifference(&actual.shadeTables, &expected.shadeTables, sizeof(ShadeTables)), -1)
        << "shade tables";
    EXPECT_EQ(firstDifference(actual.picture.data(), expected.picture.data(), PICTURE_SIZE), -1)
        << "picture";
    EXPECT_EQ(firstDifference(actual.pageText, expected.pageText, sizeof actual.pageText), -1)
        << "page text";
    EXPECT_EQ(actual.hotspotCount, expected.hotspotCount);
    // Runs one past the highest hotspot index, so a write into the extra record is noticed too.
    for (int i = 0; i <= MAX_HOTSPOTS; ++i) {
        EXPECT_EQ(firstDifference(&actual.hotspots[i], &expected.hotspots[i], sizeof(Hotspot)), -1)
            << "hotspot record " << i;
    }
    EXPECT_EQ(firstDifference(&actual.hoverRects, &expected.hoverRects, sizeof(HoverRects)), -1)
        << "hover rectangles";
}

PageState expectedAfterLoading(const book::Page& page, const PageState& before) {
    // Starting from the earlier state keeps what a load must leave alone: text behind the end
    // mark, records beyond the new count and their hover rectangles.
    PageState s = before;
    std::memcpy(&s.palette, page.palette.data(), PALETTE_SIZE);
    std::memcpy(&s.shadeTables, page.shadeTables.data(), SHADE_TABLES_SIZE);
    s.picture = page.picture;
    if (page.text) {
        std::copy(page.text->begin(), page.text->end(), s.pageText);
        s.pageText[page.text->size()] = END_OF_TEXT;
    } else {
        // Without a text just the first byte changes; the old text stays behind it.
        s.pageText[0] = END_OF_TEXT;
    }
    s.hotspotCount = static_cast<int16_t>(page.hotspots.size());
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        const book::HotspotEntry& e = page.hotspots[i];
        Hotspot& h = s.hotspots[i];
        h.kind = e.kind;
        h.target = e.target;
        h.x1 = e.x1;
        h.y1 = e.y1;
        h.x2 = e.x2;
        h.y2 = e.y2;
        // For other kinds the label and its length keep their earlier contents. A button's label
        // replaces no more than its own length.
        if (e.kind == BUTTON_KIND) {
            h.labelLength = static_cast<uint8_t>(e.label.size());
            std::copy(e.label.begin(), e.label.end(), h.label);
        }
        s.hoverRects.x1[i] = e.x1;
        s.hoverRects.x2[i] = e.x2;
        s.hoverRects.y1[i] = e.y1;
        s.hoverRects.y2[i] = e.y2;
    }
    return s;
}

PageState PageState::capture() {
    PageState s;
    // The members have the same names as the globals, so the leading :: is what selects the
    // global.
    s.palette = ::palette;
    s.shadeTables = ::shadeTables;
    s.picture.assign(backgroundBuffer->pixels, backgroundBuffer->pixels + PICTURE_SIZE);
    std::memcpy(s.pageText, ::pageText, sizeof s.pageText);
    s.hotspotCount = ::hotspotCount;
    std::memcpy(s.hotspots, ::hotspots, sizeof s.hotspots);
    for (int i = 0; i <= MAX_HOTSPOTS; ++i) {
        s.hoverRects.x1[i] = ::hoverRects.x1[i];
        s.hoverRects.x2[i] = ::hoverRects.x2[i];
        s.hoverRects.y1[i] = ::hoverRects.y1[i];
        s.hoverRects.y2[i] = ::hoverRects.y2[i];
    }
    return s;
}

// The reverse of capture. The picture must hold PICTURE_SIZE bytes, as it does after capture or
// filled.
void PageState::install() const {
    ::palette = palette;
    ::shadeTables = shadeTables;
    std::memcpy(backgroundBuffer->pixels, picture.data(), PICTURE_SIZE);
    std::memcpy(::pageText, pageText, sizeof pageText);
    ::hotspotCount = hotspotCount;
    std::memcpy(::hotspots, hotspots, sizeof hotspots);
    for (int i = 0; i <= MAX_HOTSPOTS; ++i) {
        ::hoverRects.x1[i] = hoverRects.x1[i];
        ::hoverRects.x2[i] = hoverRects.x2[i];
        ::hoverRects.y1[i] = hoverRects.y1[i];
        ::hoverRects.y2[i] = hoverRects.y2[i];
    }
}

PageState PageState::filled(int32_t seed) {
    PageState s;
    auto fill = [seed](void* p, size_t n, int32_t salt) {
        // Each part has its own salt from 1 to 6, and seeds lie 16 apart, so no two parts share a
        // pattern: seed 1 uses 17 to 22, seed 2 uses 33 to 38.
        std::vector<uint8_t> b = pattern(seed * 16 + salt, static_cast<int32_t>(n));
        std::memcpy(p, b.data(), n);
    };
    fill(&s.palette, sizeof s.palette, 1);
    fill(&s.shadeTables, sizeof s.shadeTables, 2);
    s.picture = pattern(seed * 16 + 3, PICTURE_SIZE);
    fill(s.pageText, sizeof s.pageText, 4);
    // Set by hand, since a pattern value could fall outside the range of a hotspot count.
    s.hotspotCount = 7;
    fill(s.hotspots, sizeof s.hotspots, 5);
    fill(&s.hoverRects, sizeof s.hoverRects, 6);
    return s;
}

void LoaderTest::startMachine(platform::Settings settings) {
    // Destroys the old machine before the new one is built; the assignment below alone would have
    // both alive for a while.
    machine_.reset();
    // Directory, output and clock are set here whatever the caller passed; other settings, such as
    // the heap size, are kept.
    settings.directory = directory_.path().string();
    settings.standardOutputFd = -1;
    settings.clock = platform::Clock::virtual_;
    machine_ = std::make_unique<platform::Machine>(settings);
    // Asks for room for two frame buffers plus 1 MiB. With a smaller heap the buffers are not
    // allocated here, so a test can run the machine short of memory.
    if (settings.heapBytes >= 2 * sizeof(FrameBuffer) + (1u << 20)) {
        allocateFrameBuffers();
    }
}

void LoaderTest::TearDown() {
    // The pointers are cleared before the machine goes, so none is left over for the next test.
    compositionBuffer = nullptr;
    backgroundBuffer = nullptr;
    font = nullptr;
    cursorImages = nullptr;
    machine_.reset();
}

void LoaderTest::loadResources() {
    loadCursorImages();
    loadFont();
    loadCommonResources();
}

}  // namespace content_test
