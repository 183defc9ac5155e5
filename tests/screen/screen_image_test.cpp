/*
 * Checks the conversion of display memory and a 768-byte DAC table into 24-bit RGB and into 32-bit
 * window pixels. Six-bit colour levels are checked first, since the picture test uses that scaling
 * to compute its expected colours. The picture test then looks up each pixel's entry by hand, and
 * the window form is compared with the RGB form. Modes other than the picture mode must come out
 * black. Output buffers are often filled with a nonzero pattern first, so that a pixel left
 * unwritten shows.
 */
#include "tools/screen/screen_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/sanitizers.h"

namespace screen {
namespace {

TEST(ScreenImage, EverySixBitLevelSpansTheEightBitRange) {
    EXPECT_EQ(dacComponentTo8Bit(0), 0);
    EXPECT_EQ(dacComponentTo8Bit(63), 255);
    for (int v = 0; v < 64; ++v) {
        uint8_t shown = dacComponentTo8Bit(static_cast<uint8_t>(v));
        EXPECT_EQ(shown >> 2, v) << v;      // the level itself on top
        EXPECT_EQ(shown & 3, v >> 4) << v;  // its top bits repeated below
        // Strictly rising, so no two levels are shown alike.
        if (v > 0) {
            EXPECT_GT(shown, dacComponentTo8Bit(static_cast<uint8_t>(v - 1)));
        }
    }
}

// Display memory with a different index at each place and a DAC with three
// independent ramps: every pixel must show its own entry.
TEST(ScreenImage, PictureModeShowsEachPixelThroughTheDac) {
    std::vector<uint8_t> memory(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH);
    for (size_t i = 0; i < memory.size(); ++i) {
        // The index is row * 7 + column cut to eight bits: row 1, column 3 holds 10. Rows are thus
        // shifted against each other, and a wrong line is noticed.
        memory[i] = static_cast<uint8_t>((i / SCREEN_PIXELS_WIDE) * 7 + i % SCREEN_PIXELS_WIDE);
    }
    uint8_t dac[768];
    // The levels stay within 0 to 63 and differ between components: entry 70 has red 6, green 57
    // and blue 17, so swapped components would be caught.
    for (int e = 0; e < 256; ++e) {
        dac[e * 3] = static_cast<uint8_t>(e % 64);
        dac[e * 3 + 1] = static_cast<uint8_t>(63 - e % 64);
        dac[e * 3 + 2] = static_cast<uint8_t>(e / 4);
    }
    std::vector<uint8_t> rgb(SCREEN_RGB_BYTES);
    convertScreen(PICTURE_MODE, memory.data(), dac, rgb.data());
    for (size_t i = 0; i < memory.size(); ++i) {
        int e = memory[i];
        ASSERT_EQ(rgb[i * 3], dacComponentTo8Bit(dac[e * 3])) << i;
        ASSERT_EQ(rgb[i * 3 + 1], dacComponentTo8Bit(dac[e * 3 + 1])) << i;
        ASSERT_EQ(rgb[i * 3 + 2], dacComponentTo8Bit(dac[e * 3 + 2])) << i;
    }
}

// The window's 32-bit form shows the same colours as the snapshot's RGB.
TEST(ScreenImage, WindowPixelsMatchSnapshotPixels) {
    std::vector<uint8_t> memory(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH);
    for (size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<uint8_t>(i * 31 + i / 640);
    }
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) {
        // 5 is odd, so its multiples run through all 64 levels before they repeat.
        dac[i] = static_cast<uint8_t>((i * 5) % 64);
    }
    // The second mode is not the picture mode, so the two forms must also agree where the screen
    // is black.
    for (uint16_t mode : {PICTURE_MODE, uint16_t{0x13}}) {
        std::vector<uint8_t> rgb(SCREEN_RGB_BYTES);
        std::vector<uint32_t> pixels(memory.size(), 0xDEADBEEF);
        convertScreen(mode, memory.data(), dac, rgb.data());
        convertScreenToXrgb(mode, memory.data(), dac, pixels.data());
        for (size_t i = 0; i < memory.size(); ++i) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte must be
            // zero. The colour 255, 128, 1 becomes 0x00FF8001.
            uint32_t expected =
                (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
            ASSERT_EQ(pixels[i], expected) << "mode " << mode << " pixel " << i;
        }
    }
}

TEST(ScreenImage, WindowPixelsOfTheRowsAskedOnly) {
    std::vector<uint8_t> memory(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH);
    for (size_t i = 0; i < memory.size(); ++i) {
        // Each line has a single index, and the DAC below gives neighbouring lines different
        // colours, so output taken from the line above or below would not match.
        memory[i] = static_cast<uint8_t>(i / SCREEN_PIXELS_WIDE);
    }
    uint8_t dac[768];
    for (int i = 0; i < 768; ++i) {
        dac[i] = static_cast<uint8_t>(i % 64);
    }
    std::vector<uint32_t> all(memory.size());
    convertScreenToXrgb(PICTURE_MODE, memory.data(), dac, all.data());
    // The end row is excluded: 100 to 119 converts rows 100 to 118. The other two ranges are the
    // first and the last line alone.
    for (auto [first, end] : {std::pair{0, 1}, std::pair{100, 119}, std::pair{479, 480}}) {
        for (uint16_t mode : {PICTURE_MODE, uint16_t{0x03}}) {
            const uint32_t untouched = 0xDEADBEEF;
            std::vector<uint32_t> some(memory.size(), untouched);
            // The output pointer is the start of the whole picture, not of the range: row 100 is
            // written at its own place, as the comparison with all[i] requires.
            convertScreenToXrgb(mode, memory.data(), dac, some.data(), first, end);
            for (size_t i = 0; i < memory.size(); ++i) {
                int row = static_cast<int>(i / SCREEN_PIXELS_WIDE);
                // Rows outside the range keep the fill value in either mode; inside it, the text
                // mode writes black.
                uint32_t expected = row < first || row >= end ? untouched
                                    : mode == PICTURE_MODE    ? all[i]
                                                              : 0u;
                ASSERT_EQ(some[i], expected) << "rows " << first << ".." << end << " pixel " << i;
            }
        }
    }
}

TEST(ScreenImage, OtherModesAreBlack) {
    std::vector<uint8_t> memory(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH, 5);
    uint8_t dac[768];
    // Every DAC entry is a visible grey, level 40 shown as 162, so black can come only from the
    // mode and not from the table.
    std::fill(std::begin(dac), std::end(dac), 40);
    for (uint16_t mode : {0x03, 0x13, 0x100, 0x103, 0x01}) {
        std::vector<uint8_t> rgb(SCREEN_RGB_BYTES, 0xAA);
        convertScreen(mode, memory.data(), dac, rgb.data());
        EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), SCREEN_RGB_BYTES) << mode;
    }
}

// The conversion's loop is left out of the address sanitizer's checks and its
// ranges are checked whole first: a buffer a byte short is still reported,
// whether read or written.
TEST(ScreenImageDeathTest, ABufferAByteShortIsReportedUnderTheAddressSanitizer) {
#ifndef FOLIO_TEST_ASAN
    GTEST_SKIP() << "only the address sanitizer checks the buffers";
#else
    uint8_t dac[768] = {};
    std::vector<uint8_t> memory(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH);
    std::vector<uint8_t> rgb(SCREEN_RGB_BYTES);
    // One byte less than the conversion needs, so only its very last access is out of bounds.
    std::vector<uint8_t> shortMemory(memory.size() - 1);
    std::vector<uint8_t> shortRgb(rgb.size() - 1);
    // The statement runs in a child process that must die, and its error output must match the
    // pattern; READ and WRITE tell which buffer was caught.
    EXPECT_DEATH(convertScreen(PICTURE_MODE, shortMemory.data(), dac, rgb.data()),
                 "AddressSanitizer.*READ");
    EXPECT_DEATH(convertScreen(PICTURE_MODE, memory.data(), dac, shortRgb.data()),
                 "AddressSanitizer.*WRITE");
    convertScreen(PICTURE_MODE, memory.data(), dac, rgb.data());  // whole buffers: fine
#endif
}

}  // namespace
}  // namespace screen
