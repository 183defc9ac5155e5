// A fresh virtual PC whose current directory is a temporary folder holding the
// test's "data", frame buffers from its heap, and snapshots of the page model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/layout.h"
#include "content/loaders.h"
#include "content/page_model.h"
#include "platform/machine.h"
#include "tests/support/scratch_folder.h"
#include "tools/book/book.h"

namespace content_test {

namespace fs = std::filesystem;

using TempDirectory = test_support::ScratchFolder;

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes);

void put16(std::vector<uint8_t>& out, int32_t value);

void put32(std::vector<uint8_t>& out, int32_t value);

// Bytes that differ from page to page and from position to position, so that
// a region read from the wrong place or for the wrong page shows.
uint8_t patternByte(int32_t seed, int32_t i);

std::vector<uint8_t> pattern(int32_t seed, int32_t size);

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
book::Page patternPage(int32_t seed, std::optional<std::vector<uint8_t>> text,
                       std::vector<book::HotspotEntry> hotspots);

book::HotspotEntry button(int16_t target, int16_t x1, int16_t y1, std::vector<uint8_t> label);

book::HotspotEntry invisible(int16_t kind, int16_t target, int16_t x1, int16_t y1, int16_t x2,
                             int16_t y2);

book::Book patternResources();

// The head of a book with patternResources, a page count and offsets as
// given; the caller appends the blocks.
std::vector<uint8_t> rawHead(int32_t pageCount, const std::vector<int32_t>& offsets);

// A book of whole blocks given as bytes, one after another.
std::vector<uint8_t> rawBook(const std::vector<std::vector<uint8_t>>& blocks);

// The palette, shade tables and picture of patternPage(seed), then tail: the
// text length and whatever follows it.
std::vector<uint8_t> blockWithTail(int32_t seed, const std::vector<uint8_t>& tail);

// A hotspot entry as stored; label given plain.
void putEntry(std::vector<uint8_t>& out, const book::HotspotEntry& e,
              int32_t storedLabelLength = -1);

// The page structures loadPage fills, copied out for comparison.
struct PageState {
    Palette palette;
    ShadeTables shadeTables;
    std::vector<uint8_t> picture;
    uint8_t pageText[MAX_TEXT + 1];
    int16_t hotspotCount;
    Hotspot hotspots[MAX_HOTSPOTS + 1];
    HoverRects hoverRects;

    static PageState capture();
    // Puts this state into the page model.
    void install() const;
    // Every byte set from seed: what an earlier page might have left.
    static PageState filled(int32_t seed);
};

bool sameHotspot(const Hotspot& a, const Hotspot& b);

// Names the first difference of each structure.
void expectSameState(const PageState& actual, const PageState& expected);

// What loadPage of page leaves, starting from before: the page's own values,
// everything the page does not fill kept from before.
PageState expectedAfterLoading(const book::Page& page, const PageState& before);

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { startMachine(platform::Settings{}); }

    void startMachine(platform::Settings settings);
    void TearDown() override;

    fs::path dataPath() const { return directory_.path() / DATA_FILE_NAME; }
    void writeData(const std::vector<uint8_t>& bytes) { writeBytes(dataPath(), bytes); }

    void loadResources();

    TempDirectory directory_;
    std::unique_ptr<platform::Machine> machine_;
};

}  // namespace content_test
