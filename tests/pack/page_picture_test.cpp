// Pictures into page pixels and palettes; the shade tables made from them.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/pack/pack_fixture.h"
#include "tools/pack/build/oklab.h"
#include "tools/pack/build/page_palette.h"
#include "tools/pack/build/page_picture.h"
#include "tools/pack/build/shade_tables.h"

namespace pack {
namespace {

png::Image trueColour(const std::vector<uint8_t>& rgb) {
    png::Image image;
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    image.rgba.resize(static_cast<size_t>(PICTURE_SIZE) * 4);
    for (size_t p = 0; p < static_cast<size_t>(PICTURE_SIZE); ++p) {
        for (int k = 0; k < 3; ++k)
            image.rgba[p * 4 + k] = rgb[p * 3 + k];
        image.rgba[p * 4 + 3] = 255;
    }
    return image;
}

// Fills rgba from the same palette as the indices, so both forms describe one picture whichever is
// read. Each pixel value must be below palette.size(), since the lookup is unchecked.
png::Image indexed(const std::vector<uint8_t>& pixels, const std::vector<png::Rgb>& palette) {
    png::Image image;
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    image.indexed = true;
    image.indices = pixels;
    for (const png::Rgb& c : palette)
        image.palette.push_back({c.red, c.green, c.blue, 255});
    for (uint8_t i : pixels) {
        const png::Rgb& c = palette[i];
        image.rgba.insert(image.rgba.end(), {c.red, c.green, c.blue, 255});
    }
    return image;
}

// Lightness as the screen shows it: each component goes to DAC precision and back before the Oklab
// conversion, so differences lost in the DAC do not count. L runs from 0 for black to 1 for white.
float lightnessOf(const PagePalette& palette, int index) {
    const Rgb8& c = palette.colours[index];
    return toOklab(screen::dacComponentTo8Bit(toDac(c.red)),
                   screen::dacComponentTo8Bit(toDac(c.green)),
                   screen::dacComponentTo8Bit(toDac(c.blue)))
        .L;
}

// ASSERT_FALSE leaves only this helper, at the first bad pixel: the palette checks are then
// skipped, but the calling test goes on.
void expectNoReservedPixel(const PagePicture& picture) {
    for (uint8_t p : picture.pixels)
        ASSERT_FALSE(isReservedEntry(p)) << int(p);
    EXPECT_EQ(picture.palette.colours[POINTER_DARK].red, 0);
    EXPECT_EQ(picture.palette.colours[POINTER_LIGHT].red, 255);
}

TEST(PagePicture, QuantizingNeverUsesTheReservedEntriesAndStaysCloseToThePicture) {
    std::vector<uint8_t> rgb = test::busyRgb(7);
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "dithered" : "not dithered");
        PagePicture picture = makePagePicture(trueColour(rgb), dither);
        ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(PICTURE_SIZE));
        expectNoReservedPixel(picture);
        // Each pixel as the screen shows it, against the picture.
        double error = 0;
        for (size_t p = 0; p < picture.pixels.size(); ++p) {
            const Rgb8& c = picture.palette.colours[picture.pixels[p]];
            error += std::abs(screen::dacComponentTo8Bit(toDac(c.red)) - rgb[p * 3]) +
                     std::abs(screen::dacComponentTo8Bit(toDac(c.green)) - rgb[p * 3 + 1]) +
                     std::abs(screen::dacComponentTo8Bit(toDac(c.blue)) - rgb[p * 3 + 2]);
        }
        // Three differences were added per pixel, so this is the mean error per channel: a sum of
        // 36 at every pixel would give exactly 12 and fail.
        EXPECT_LT(error / picture.pixels.size() / 3, 12.0);
    }
}

TEST(PagePicture, AnIndexedPictureThatAvoidsTheReservedEntriesIsKeptExactly) {
    std::vector<uint8_t> used;
    // Every third index apart from the reserved ones, so no pixel has to move and the result must
    // match index for index, even with dithering asked for.
    for (int i = 0; i < 256; i += 3) {
        if (!isReservedEntry(i))
            used.push_back(static_cast<uint8_t>(i));
    }
    std::vector<uint8_t> pixels = test::indexedPixels(used);
    std::vector<png::Rgb> palette = test::testPalette(256);
    PagePicture picture = makePagePicture(indexed(pixels, palette), true);
    EXPECT_EQ(picture.pixels, pixels);
    for (uint8_t i : used) {
        EXPECT_EQ(picture.palette.colours[i].red, palette[i].red) << int(i);
        EXPECT_EQ(picture.palette.colours[i].green, palette[i].green) << int(i);
        EXPECT_EQ(picture.palette.colours[i].blue, palette[i].blue) << int(i);
    }
}

TEST(PagePicture, PixelsOnReservedEntriesMoveToFreeOnesOfTheSameColour) {
    struct Case {
        int entries;  // indices 0 .. entries - 1 used
        bool movable;
    };
    // With 240 indices used, 16 are unused; at most four of those are reserved, so at least 12 can
    // take the pixels that sit on reserved entries. With 256 every entry is taken, and
    // testPalette's 256 different colours cannot all fit in the 252 left.
    for (Case c : {Case{240, true}, Case{256, false}}) {
        SCOPED_TRACE(c.entries);
        std::vector<uint8_t> used;
        for (int i = 0; i < c.entries; ++i)
            used.push_back(static_cast<uint8_t>(i));
        std::vector<uint8_t> pixels = test::indexedPixels(used);
        std::vector<png::Rgb> palette = test::testPalette(c.entries);
        PagePicture picture = makePagePicture(indexed(pixels, palette), false);
        expectNoReservedPixel(picture);
        size_t sameColour = 0;
        for (size_t p = 0; p < pixels.size(); ++p) {
            const Rgb8& got = picture.palette.colours[picture.pixels[p]];
            const png::Rgb& want = palette[pixels[p]];
            bool same = got.red == want.red && got.green == want.green && got.blue == want.blue;
            sameColour += same;
            // A pixel that was not on a reserved entry must keep its index, not merely its colour.
            if (c.movable && !isReservedEntry(pixels[p])) {
                ASSERT_EQ(picture.pixels[p], pixels[p]);
            }
        }
        // With room to move, every colour is kept; without, the picture is
        // quantized to 252 colours and most still match closely.
        if (c.movable)
            EXPECT_EQ(sameColour, pixels.size());
        else
            EXPECT_LT(sameColour, pixels.size());
    }
}

// Palettes of a page that is black, white, or a busy mix of colours.
std::vector<std::pair<const char*, PagePalette>> chosenPalettes() {
    std::vector<std::pair<const char*, PagePalette>> out;
    // Plain black leaves no darker colour for a shadow and plain white no lighter one for a
    // highlight, so the face itself has to move away from the picture's colour.
    std::vector<uint8_t> black(static_cast<size_t>(PICTURE_SIZE) * 3, 0);
    std::vector<uint8_t> white(static_cast<size_t>(PICTURE_SIZE) * 3, 255);
    out.emplace_back("black", makePagePicture(trueColour(black), true).palette);
    out.emplace_back("white", makePagePicture(trueColour(white), true).palette);
    out.emplace_back("busy", makePagePicture(trueColour(test::busyRgb(3)), true).palette);
    return out;
}

TEST(ShadeTables, ButtonsShowABevelAndLabelsStandOutOnAnyPicture) {
    for (const auto& [name, palette] : chosenPalettes()) {
        SCOPED_TRACE(name);
        auto tables = makeShadeTables(palette);
        // The tables lie one after another, 256 entries each: entry v of table 2 is at 512 + v.
        auto shade = [&](int table, int v) { return tables[table * 256 + v]; };
        for (int v = 0; v < 256; ++v) {
            for (int t = 0; t < 4; ++t) {
                // These hold for unused and reserved v too, so they come before the skip below:
                // whatever value is looked up, the result is an entry in use and not a text
                // colour.
                ASSERT_NE(shade(t, v), NORMAL_TEXT_COLOUR);
                ASSERT_NE(shade(t, v), MARKED_TEXT_COLOUR);
                ASSERT_TRUE(palette.inUse[shade(t, v)]);
            }
            // The lightness gaps are asked only of entries a page pixel can have.
            if (!palette.inUse[v] || isReservedEntry(v))
                continue;
            float face = lightnessOf(palette, shade(FACE_TABLE, v));
            float highlight = lightnessOf(palette, shade(HIGHLIGHT_TABLE, v));
            float shadow = lightnessOf(palette, shade(SHADOW_TABLE, v));
            EXPECT_GT(highlight - face, 0.1f) << v;
            EXPECT_GT(face - shadow, 0.1f) << v;
            // A label on the face of this button.
            float label = lightnessOf(palette, shade(LABEL_TABLE, shade(FACE_TABLE, v)));
            // The label was looked up with the face's entry, not with v, because it lies on a face
            // already shaded. The absolute value allows a label darker or lighter than its face.
            EXPECT_GT(std::abs(label - face), 0.35f) << v;
        }
    }
}

TEST(ShadeTables, EachEntryIsTheNearestColourToWhatItAimsAt) {
    // Only black, white and the grey ramp: the face of black is the ramp's
    // grey nearest 0.62 lightness, the face of white the one nearest 0.82.
    std::vector<uint8_t> black(static_cast<size_t>(PICTURE_SIZE) * 3, 0);
    PagePalette palette = makePagePicture(trueColour(black), true).palette;
    auto tables = makeShadeTables(palette);
    // Finds the expected answer by trying each entry in use except the two text colours, which the
    // tables must not give. A tie keeps the lower index. The best < 0 test comes first so that
    // lightnessOf is not asked for entry -1.
    auto nearestInUse = [&](float L) {
        int best = -1;
        for (int i = 0; i < 256; ++i) {
            if (!palette.inUse[i] || i == NORMAL_TEXT_COLOUR || i == MARKED_TEXT_COLOUR)
                continue;
            if (best < 0 ||
                std::abs(lightnessOf(palette, i) - L) < std::abs(lightnessOf(palette, best) - L))
                best = i;
        }
        return best;
    };
    // The two pointer entries serve as the black and the white to shade. Lightness is compared
    // rather than the index, as two entries may look equally light.
    EXPECT_FLOAT_EQ(lightnessOf(palette, tables[FACE_TABLE * 256 + POINTER_DARK]),
                    lightnessOf(palette, nearestInUse(0.62f)));
    EXPECT_FLOAT_EQ(lightnessOf(palette, tables[FACE_TABLE * 256 + POINTER_LIGHT]),
                    lightnessOf(palette, nearestInUse(0.82f)));
    // A label goes the opposite way from its ground: near black (0.10) over white, near white
    // (0.98) over black.
    EXPECT_FLOAT_EQ(lightnessOf(palette, tables[LABEL_TABLE * 256 + POINTER_LIGHT]),
                    lightnessOf(palette, nearestInUse(0.10f)));
    EXPECT_FLOAT_EQ(lightnessOf(palette, tables[LABEL_TABLE * 256 + POINTER_DARK]),
                    lightnessOf(palette, nearestInUse(0.98f)));
}

}  // namespace
}  // namespace pack
