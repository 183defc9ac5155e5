// What reading a PNG says when the picture cannot be used: in folio-pack's
// words, never the PNG library's own ("Read Error", "Invalid IHDR data"),
// and never a legal picture refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pack/pack_fixture.h"
#include "tools/png/png_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string errorOf(const Bytes& bytes, const png::SizeCheck& check = {}) {
    try {
        png::decode(bytes, "p.png", check);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The largest picture folio-pack reads may be of any shape: the header of a
// picture 1 pixel wide and 2^26 high passes, up to the caller's own check.
TEST(PngReading, APictureOfTheMostPixelsInOneColumnIsRead) {
    std::vector<uint32_t> seen;
    const Bytes tall = bytesOf(pack::test::pngHeaderOnly(1, 1u << 26));
    EXPECT_EQ(errorOf(tall,
                      [&](uint32_t w, uint32_t h) {
                          seen = {w, h};
                          throw png::Error("checked");
                      }),
              "checked");
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 1u << 26}));
    // One pixel more is the reader's refusal, in its words.
    EXPECT_NE(
        errorOf(bytesOf(pack::test::pngHeaderOnly(2, 1u << 26))).find("more than the 67108864"),
        std::string::npos);
}

TEST(PngReading, DamageIsSaidInOurWords) {
    const std::vector<png::Rgb> palette(4, png::Rgb{1, 2, 3});
    const Bytes good = png::encodeIndexed(8, 8, std::vector<uint8_t>(64, 1), palette, "p.png");
    Bytes badChecksum = good;
    badChecksum[8 + 8 + 13] ^= 0x55;  // the header chunk's checksum
    Bytes noPicture = bytesOf(pack::test::pngHeaderOnly(0, 4));
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"cut short", Bytes(good.begin(), good.end() - 20),
         "p.png: damaged PNG data: the file ends before its picture does"},
        {"bad checksum", badChecksum,
         "p.png: damaged PNG data: a checksum does not match the part of the file it guards"},
        {"no width", noPicture,
         "p.png: damaged PNG data: its header describes no picture a PNG can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.bytes), c.says);
    }
    EXPECT_EQ(errorOf(good), "");
}

// The same from a file, whose end the library would call a "Read Error".
TEST(PngReading, AFileCutShortIsSaidInOurWords) {
    const std::vector<png::Rgb> palette(4, png::Rgb{1, 2, 3});
    const Bytes good = png::encodeIndexed(8, 8, std::vector<uint8_t>(64, 1), palette, "p.png");
    pack::test::ScratchFolder dir;
    dir.write("cut.png", std::string(good.begin(), good.begin() + 40));
    try {
        png::read(dir.file("cut.png"));
        ADD_FAILURE() << "read";
    } catch (const png::Error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            dir.file("cut.png") + ": damaged PNG data: the file ends before its picture does");
    }
}

// A pixel whose colour index is past the end of a short palette is a fault
// of the file, said as one, not a transparent pixel.
TEST(PngReading, AnIndexPastThePaletteIsSaidAsSuch) {
    const std::vector<png::Rgb> palette(2, png::Rgb{9, 9, 9});
    std::vector<uint8_t> indices(6 * 4, 1);
    indices[2 * 6 + 5] = 7;
    const Bytes bytes = png::encodeIndexed(6, 4, indices, palette, "p.png");
    EXPECT_EQ(errorOf(bytes),
              "p.png: the pixel at (5, 2) has colour 7, past the 2 colours of its "
              "palette");
}

// Either way of writing reads back as written.
TEST(PngReading, EachCompressionReadsBackAsWritten) {
    constexpr uint32_t W = 97, H = 31;  // rows of odd length
    std::vector<uint8_t> indices(W * H);
    std::vector<uint8_t> rgb(W * H * 3);
    for (size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<uint8_t>(i % 7 == 0 ? i * 31 : i / W);
    }
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * i >> 3);
    }
    std::vector<png::Rgb> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i * 3)};
    }
    for (png::Compression c : {png::Compression::smallest, png::Compression::fast}) {
        SCOPED_TRACE(static_cast<int>(c));
        const Bytes indexed = png::encodeIndexed(W, H, indices, palette, "i.png", c);
        const png::Image i = png::decode(indexed, "i.png");
        EXPECT_TRUE(i.indexed);
        EXPECT_EQ(i.indices, indices);
        const Bytes coloured = png::encodeRgb(W, H, rgb, "c.png", c);
        const png::Image r = png::decode(coloured, "c.png");
        ASSERT_EQ(r.rgba.size(), size_t{W} * H * 4);
        for (size_t p = 0; p < size_t{W} * H; ++p) {
            ASSERT_EQ(r.rgba[p * 4], rgb[p * 3]) << p;
            ASSERT_EQ(r.rgba[p * 4 + 1], rgb[p * 3 + 1]) << p;
            ASSERT_EQ(r.rgba[p * 4 + 2], rgb[p * 3 + 2]) << p;
        }
    }
}

}  // namespace
