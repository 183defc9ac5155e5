// A fresh virtual PC whose current directory is a temporary folder holding the
// test's "data", frame buffers from its heap, and snapshots of the page model.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frame_buffers.h"
#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "tools/book/book.h"

namespace content_test {

namespace fs = std::filesystem;

class TempDirectory {
  public:
    TempDirectory() {
        std::string name = (fs::temp_directory_path() / "folio-content-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = name;
    }
    ~TempDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline void put16(std::vector<uint8_t>& out, int32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline void put32(std::vector<uint8_t>& out, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

// Bytes that differ from page to page and from position to position, so that
// a region read from the wrong place or for the wrong page shows.
inline uint8_t patternByte(int32_t seed, int32_t i) {
    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(seed) * 40503u;
    return static_cast<uint8_t>((x >> 13) ^ (x >> 24));
}

inline std::vector<uint8_t> pattern(int32_t seed, int32_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i) {
        bytes[static_cast<size_t>(i)] = patternByte(seed, i);
    }
    return bytes;
}

template <size_t N>
std::array<uint8_t, N> patternArray(int32_t seed) {
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        bytes[i] = patternByte(seed, static_cast<int32_t>(i));
    }
    return bytes;
}

// A page with patterned palette, shade tables and picture and the given text
// and hotspots.
inline book::Page patternPage(int32_t seed, std::optional<std::vector<uint8_t>> text,
                              std::vector<book::HotspotEntry> hotspots) {
    book::Page page;
    page.palette = patternArray<PALETTE_SIZE>(seed * 3 + 1);
    for (uint8_t& b : page.palette) {
        b &= 0x3F;
    }
    page.shadeTables = patternArray<SHADE_TABLES_SIZE>(seed * 3 + 2);
    page.picture = pattern(seed * 3 + 3, PICTURE_SIZE);
    page.text = std::move(text);
    page.hotspots = std::move(hotspots);
    return page;
}

inline book::HotspotEntry button(int16_t target, int16_t x1, int16_t y1,
                                 std::vector<uint8_t> label) {
    book::HotspotEntry h;
    h.kind = BUTTON_KIND;
    h.target = target;
    h.x1 = x1;
    h.y1 = y1;
    h.x2 = static_cast<int16_t>(x1 + 100);
    h.y2 = static_cast<int16_t>(y1 + 20);
    h.label = std::move(label);
    return h;
}

inline book::HotspotEntry invisible(int16_t kind, int16_t target, int16_t x1, int16_t y1,
                                    int16_t x2, int16_t y2) {
    book::HotspotEntry h;
    h.kind = kind;
    h.target = target;
    h.x1 = x1;
    h.y1 = y1;
    h.x2 = x2;
    h.y2 = y2;
    return h;
}

inline book::Book patternResources() {
    book::Book b;
    b.buttonPieces = patternArray<BUTTON_PIECES_SIZE>(901);
    for (uint8_t& v : b.buttonPieces) {
        v &= 3;
    }
    b.cursorImages = patternArray<CURSOR_IMAGES_SIZE>(902);
    b.font = patternArray<FONT_SIZE>(903);
    return b;
}

// The head of a book with patternResources, a page count and offsets as
// given; the caller appends the blocks.
inline std::vector<uint8_t> rawHead(int32_t pageCount, const std::vector<int32_t>& offsets) {
    book::Book r = patternResources();
    std::vector<uint8_t> f(PAGE_COUNT_OFFSET, 0);
    std::copy(r.buttonPieces.begin(), r.buttonPieces.end(), f.begin() + BUTTON_PIECES_OFFSET);
    std::copy(r.cursorImages.begin(), r.cursorImages.end(), f.begin() + CURSOR_IMAGES_OFFSET);
    std::copy(r.font.begin(), r.font.end(), f.begin() + FONT_OFFSET);
    put16(f, pageCount);
    for (int32_t o : offsets) {
        put32(f, o);
    }
    return f;
}

// A book of whole blocks given as bytes, one after another.
inline std::vector<uint8_t> rawBook(const std::vector<std::vector<uint8_t>>& blocks) {
    std::vector<int32_t> offsets;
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

// The palette, shade tables and picture of patternPage(seed), then tail: the
// text length and whatever follows it.
inline std::vector<uint8_t> blockWithTail(int32_t seed, const std::vector<uint8_t>& tail) {
    book::Page page = patternPage(seed, std::nullopt, {});
    std::vector<uint8_t> b(page.palette.begin(), page.palette.end());
    b.insert(b.end(), page.shadeTables.begin(), page.shadeTables.end());
    b.insert(b.end(), page.picture.begin(), page.picture.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A hotspot entry as stored; label given plain.
inline void putEntry(std::vector<uint8_t>& out, const book::HotspotEntry& e,
                     int32_t storedLabelLength = -1) {
    for (int16_t v : {e.kind, e.target, e.x1, e.y1, e.x2, e.y2}) {
        put16(out, v);
    }
    if (e.kind == BUTTON_KIND) {
        out.push_back(
            static_cast<uint8_t>(storedLabelLength < 0 ? e.label.size() : storedLabelLength));
        for (uint8_t c : e.label) {
            out.push_back(c ^ labelKey);
        }
    }
}

// The page structures loadPage fills, copied out for comparison.
struct PageState {
    Palette palette;
    ShadeTables shadeTables;
    std::vector<uint8_t> picture;
    uint8_t pageText[MAX_TEXT + 1];
    int16_t hotspotCount;
    Hotspot hotspots[MAX_HOTSPOTS + 1];
    HoverRects hoverRects;

    static PageState capture() {
        PageState s;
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

    // Puts this state into the page model.
    void install() const {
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

    // Every byte set from seed: what an earlier page might have left.
    static PageState filled(int32_t seed) {
        PageState s;
        auto fill = [seed](void* p, size_t n, int32_t salt) {
            std::vector<uint8_t> b = pattern(seed * 16 + salt, static_cast<int32_t>(n));
            std::memcpy(p, b.data(), n);
        };
        fill(&s.palette, sizeof s.palette, 1);
        fill(&s.shadeTables, sizeof s.shadeTables, 2);
        s.picture = pattern(seed * 16 + 3, PICTURE_SIZE);
        fill(s.pageText, sizeof s.pageText, 4);
        s.hotspotCount = 7;
        fill(s.hotspots, sizeof s.hotspots, 5);
        fill(&s.hoverRects, sizeof s.hoverRects, 6);
        return s;
    }
};

inline bool sameHotspot(const Hotspot& a, const Hotspot& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Names the first difference of each structure.
inline void expectSameState(const PageState& actual, const PageState& expected) {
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
    for (int i = 0; i <= MAX_HOTSPOTS; ++i) {
        EXPECT_EQ(firstDifference(&actual.hotspots[i], &expected.hotspots[i], sizeof(Hotspot)), -1)
            << "hotspot record " << i;
    }
    EXPECT_EQ(firstDifference(&actual.hoverRects, &expected.hoverRects, sizeof(HoverRects)), -1)
        << "hover rectangles";
}

// What loadPage of page leaves, starting from before: the page's own values,
// everything the page does not fill kept from before.
inline PageState expectedAfterLoading(const book::Page& page, const PageState& before) {
    PageState s = before;
    std::memcpy(&s.palette, page.palette.data(), PALETTE_SIZE);
    std::memcpy(&s.shadeTables, page.shadeTables.data(), SHADE_TABLES_SIZE);
    s.picture = page.picture;
    if (page.text) {
        std::copy(page.text->begin(), page.text->end(), s.pageText);
        s.pageText[page.text->size()] = END_OF_TEXT;
    } else {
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

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { startMachine(platform::Settings{}); }

    void startMachine(platform::Settings settings) {
        machine_.reset();
        settings.directory = directory_.path().string();
        settings.standardOutputFd = -1;
        settings.clock = platform::Clock::virtual_;
        machine_ = std::make_unique<platform::Machine>(settings);
        if (settings.heapBytes >= 2 * sizeof(FrameBuffer) + (1u << 20)) {
            allocateFrameBuffers();
        }
    }

    void TearDown() override {
        compositionBuffer = nullptr;
        backgroundBuffer = nullptr;
        font = nullptr;
        cursorImages = nullptr;
        machine_.reset();
    }

    fs::path dataPath() const { return directory_.path() / DATA_FILE_NAME; }
    void writeData(const std::vector<uint8_t>& bytes) { writeBytes(dataPath(), bytes); }

    void loadResources() {
        loadCursorImages();
        loadFont();
        loadCommonResources();
    }

    TempDirectory directory_;
    std::unique_ptr<platform::Machine> machine_;
};

}  // namespace content_test
