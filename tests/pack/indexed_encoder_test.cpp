// Pictures met again under another palette: the file the encoder gives from
// what it kept is the very file a fresh encoding gives, and it decodes to the
// same indices and the new palette (a wrong check sum would be refused).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/png/indexed_encoder.h"
#include "tools/png/png_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes picture(uint32_t width, uint32_t height, int seed) {
    Bytes indices(size_t{width} * height);
    for (size_t i = 0; i < indices.size(); ++i) {
        // Below 16: the shorter palette below holds every index too.
        indices[i] = static_cast<uint8_t>(((i / width) * seed + (i % 13) * (seed + 1)) % 16);
    }
    return indices;
}

std::vector<png::Rgb> palette(size_t entries, int seed) {
    std::vector<png::Rgb> out(entries);
    for (size_t i = 0; i < entries; ++i) {
        out[i] = {static_cast<uint8_t>(i * seed), static_cast<uint8_t>(255 - i),
                  static_cast<uint8_t>(i ^ static_cast<size_t>(seed))};
    }
    return out;
}

TEST(IndexedEncoder, APictureMetAgainGivesTheFileAFreshEncodingGives) {
    struct Use {
        uint32_t width, height;
        int picture;
        size_t entries;
        int palette;
    };
    // Two pages' pictures alternating with small ones, more distinct pictures
    // than are kept, a shorter palette, and the first picture again at last.
    const std::vector<Use> uses = {
        {64, 48, 1, 256, 1}, {16, 4, 2, 256, 1},  {64, 48, 1, 256, 2}, {16, 4, 3, 256, 2},
        {64, 48, 1, 256, 3}, {64, 48, 1, 16, 4},  {64, 48, 4, 256, 5}, {64, 48, 5, 256, 5},
        {64, 48, 6, 256, 5}, {64, 48, 7, 256, 5}, {64, 48, 1, 256, 6}, {64, 48, 1, 256, 7},
    };
    // Four pages' pictures kept, or two pictures of any size.
    const std::vector<std::pair<size_t, size_t>> bounds = {{4 * 64 * 48, SIZE_MAX},
                                                           {4 * 64 * 48, 2}};
    for (png::Compression c : {png::Compression::smallest, png::Compression::fast}) {
        for (const auto& [bytes, count] : bounds) {
            png::IndexedEncoder encoder(c, bytes, count);
            for (size_t k = 0; k < uses.size(); ++k) {
                SCOPED_TRACE(testing::Message() << "compression " << static_cast<int>(c)
                                                << ", at most " << count << " kept, use " << k);
                const Use& u = uses[k];
                const Bytes indices = picture(u.width, u.height, u.picture);
                const std::vector<png::Rgb> colours = palette(u.entries, u.palette);
                const Bytes file = encoder.encode(u.width, u.height, indices, colours, "p.png");
                EXPECT_EQ(file,
                          png::encodeIndexed(u.width, u.height, indices, colours, "p.png", c));
                const png::Image read = png::decode(file, "p.png");
                EXPECT_EQ(read.indices, indices);
                ASSERT_EQ(read.palette.size(), u.entries);
                EXPECT_EQ(read.palette.back()[0], colours.back().red);
                EXPECT_EQ(read.palette.back()[2], colours.back().blue);
            }
        }
    }
}

// Pictures alike but for one index: in the middle (the last rows the same),
// in the last row, in the first; each is its own picture, and the first is
// met again at last.
TEST(IndexedEncoder, TellsApartPicturesAlikeButForOneIndex) {
    const Bytes whole = picture(64, 48, 3);
    auto changedAt = [&](size_t at) {
        Bytes p = whole;
        p[at] ^= 1;
        return p;
    };
    const Bytes pictures[] = {whole, changedAt(whole.size() / 2), changedAt(whole.size() - 1),
                              changedAt(0), whole};
    const std::vector<png::Rgb> colours = palette(256, 1);
    png::IndexedEncoder encoder(png::Compression::fast);
    for (const Bytes& indices : pictures) {
        EXPECT_EQ(encoder.encode(64, 48, indices, colours, "p.png"),
                  png::encodeIndexed(64, 48, indices, colours, "p.png", png::Compression::fast));
    }
}

}  // namespace
