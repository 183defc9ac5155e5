// Pictures read whatever their format and name: PNG, JPEG and WebP decoded
// alike, their size checked from the header, turned upright by EXIF.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/picture/picture_file.h"

namespace picture {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture of cells of 8 x 8 pixels, one colour each: cells survive JPEG's
// 8 x 8 blocks nearly unchanged. grid names the cells row by row, a letter
// each, rows split by '/'.
constexpr int CELL = 8;
const std::map<char, std::array<uint8_t, 3>> CELL_COLOURS = {
    {'A', {230, 30, 30}},  {'B', {30, 200, 40}},  {'C', {30, 40, 220}},
    {'D', {240, 220, 40}}, {'E', {200, 40, 210}}, {'F', {40, 210, 210}},
};

std::vector<std::string> rowsOf(const std::string& grid) {
    std::vector<std::string> rows(1);
    for (char c : grid) {
        if (c == '/')
            rows.emplace_back();
        else
            rows.back() += c;
    }
    return rows;
}

Image cells(const std::string& grid) {
    std::vector<std::string> rows = rowsOf(grid);
    Image image;
    image.width = static_cast<uint32_t>(rows[0].size() * CELL);
    image.height = static_cast<uint32_t>(rows.size() * CELL);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const auto& c = CELL_COLOURS.at(rows[y / CELL][x / CELL]);
            image.rgba.insert(image.rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return image;
}

// The grid a picture shows: each cell's middle pixel named by the nearest
// cell colour, which must be near (JPEG moves colours a little).
std::string gridOf(const Image& image) {
    std::string grid;
    for (uint32_t cy = 0; cy < image.height / CELL; ++cy) {
        if (cy > 0)
            grid += '/';
        for (uint32_t cx = 0; cx < image.width / CELL; ++cx) {
            const uint8_t* p = &image.rgba[((cy * CELL + 4) * image.width + cx * CELL + 4) * 4];
            char best = '?';
            int bestDistance = 3 * 24;
            for (const auto& [name, c] : CELL_COLOURS) {
                int distance =
                    std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]);
                if (distance < bestDistance) {
                    best = name;
                    bestDistance = distance;
                }
            }
            grid += best;
        }
    }
    return grid;
}

// pixelFormat TJPF_CMYK takes the RGBA bytes as CMYK: a print file.
Bytes jpegOf(const Image& image, int pixelFormat = TJPF_RGBA) {
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(
        tjCompress2(handle, image.rgba.data(), static_cast<int>(image.width), 0,
                    static_cast<int>(image.height), pixelFormat, &out, &size, TJSAMP_444, 95, 0),
        0);
    Bytes bytes(out, out + size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// A TIFF structure of one entry: the orientation, in either byte order.
Bytes tiffOrientation(uint16_t value, bool bigEndian) {
    auto u16 = [&](Bytes& b, uint16_t v) {
        if (bigEndian)
            b.insert(b.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        else
            b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    auto u32 = [&](Bytes& b, uint32_t v) {
        u16(b, static_cast<uint16_t>(bigEndian ? v >> 16 : v));
        u16(b, static_cast<uint16_t>(bigEndian ? v : v >> 16));
    };
    Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    u16(tiff, 42);
    u32(tiff, 8);  // the first IFD
    u16(tiff, 1);  // one entry
    u16(tiff, 0x0112);
    u16(tiff, 3);  // SHORT
    u32(tiff, 1);
    u16(tiff, value);
    u16(tiff, 0);
    u32(tiff, 0);  // no next IFD
    return tiff;
}

// The JPEG with an APP1 segment holding EXIF just after its start marker.
Bytes withExif(const Bytes& jpeg, const Bytes& tiff) {
    Bytes segment{0xFF, 0xE1};
    size_t length = 2 + 6 + tiff.size();
    segment.insert(segment.end(),
                   {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // Sized once and copied into: GCC 12 misreads vector::insert's growth
    // from a known size as out of bounds (-Warray-bounds).
    Bytes out(jpeg.size() + segment.size());
    auto at = std::copy(jpeg.begin(), jpeg.begin() + 2, out.begin());
    at = std::copy(segment.begin(), segment.end(), at);
    std::copy(jpeg.begin() + 2, jpeg.end(), at);
    return out;
}

Bytes webpOf(const Image& image, const Bytes& exif = {}) {
    uint8_t* out = nullptr;
    size_t size = WebPEncodeLosslessRGBA(image.rgba.data(), static_cast<int>(image.width),
                                         static_cast<int>(image.height),
                                         static_cast<int>(image.width * 4), &out);
    Bytes plain(out, out + size);
    WebPFree(out);
    if (exif.empty())
        return plain;
    WebPMux* mux = WebPMuxNew();
    WebPData picture{plain.data(), plain.size()};
    WebPData chunk{exif.data(), exif.size()};
    EXPECT_EQ(WebPMuxSetImage(mux, &picture, 1), WEBP_MUX_OK);
    EXPECT_EQ(WebPMuxSetChunk(mux, "EXIF", &chunk, 1), WEBP_MUX_OK);
    WebPData assembled{};
    EXPECT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
    Bytes bytes(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    return bytes;
}

Bytes pngOf(const Image& image) {
    return png::encodeRgba(image.width, image.height, image.rgba, "test");
}

std::string errorOf(const Bytes& bytes, const SizeCheck& check = {}) {
    try {
        decode(bytes, "photo.png", check);
    } catch (const Error& e) {
        return e.what();
    }
    return "(decoded)";
}

const std::string GRID = "AB/CD/EF";

TEST(PictureFormats, EachIsToldByItsBytesAndDecodedAlikeWhateverTheName) {
    const Image stored = cells(GRID);
    struct Case {
        const char* name;
        Bytes bytes;
        Format format;
        bool exact;
    };
    const Case cases[] = {
        {"PNG", pngOf(stored), Format::png, true},
        {"JPEG", jpegOf(stored), Format::jpeg, false},
        {"WebP", webpOf(stored), Format::webp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatOf(c.bytes), c.format);
        // "photo.png" whatever the format: the name says nothing.
        Image decoded = decode(c.bytes, "photo.png");
        EXPECT_EQ(decoded.width, stored.width);
        EXPECT_EQ(decoded.height, stored.height);
        EXPECT_EQ(gridOf(decoded), GRID);
        if (c.exact) {
            EXPECT_EQ(decoded.rgba, stored.rgba);
        }
    }
}

// EXIF's eight orientations, each as a grid of cells seen once upright
// (stored: AB/CD/EF), through JPEG (both byte orders of EXIF) and WebP.
TEST(PictureFormats, ExifOrientationTurnsThePictureUpright) {
    const Image stored = cells(GRID);
    const Bytes jpeg = jpegOf(stored);
    const std::pair<uint16_t, std::string> shown[] = {
        {1, "AB/CD/EF"},
        {2, "BA/DC/FE"},
        {3, "FE/DC/BA"},
        {4, "EF/CD/AB"},
        {5, "ACE/BDF"},
        {6, "ECA/FDB"},
        {7, "FDB/ECA"},
        {8, "BDF/ACE"},
        // Outside the standard's values: taken as upright.
        {0, "AB/CD/EF"},
        {9, "AB/CD/EF"},
    };
    for (const auto& [orientation, grid] : shown) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::pair<const char*, Bytes> files[] = {
            {"JPEG, little-endian EXIF", withExif(jpeg, tiffOrientation(orientation, false))},
            {"JPEG, big-endian EXIF", withExif(jpeg, tiffOrientation(orientation, true))},
            {"WebP", webpOf(stored, tiffOrientation(orientation, false))},
        };
        for (const auto& [kind, bytes] : files) {
            SCOPED_TRACE(kind);
            std::vector<uint32_t> checked;
            Image upright = decode(bytes, "photo", [&](uint32_t w, uint32_t h) {
                checked = {w, h};
            });
            EXPECT_EQ(gridOf(upright), grid);
            // The size checked is the size shown.
            EXPECT_EQ(checked, (std::vector<uint32_t>{upright.width, upright.height}));
            EXPECT_EQ(upright.rgba.size(), size_t{upright.width} * upright.height * 4);
        }
    }
}

// A header may ask for gigabytes in a few bytes: refused before decoding,
// with the check told the size; damaged or foreign files are errors.
TEST(PictureFormats, HugeHeadersAndDamagedOrForeignFilesAreRefusedUndecoded) {
    const Image stored = cells(GRID);
    Bytes hugeJpeg = jpegOf(stored);
    for (size_t i = 2; i + 8 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // start of frame: height, width
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0x00;  // 65280 x 65280
            break;
        }
    }
    Bytes hugeWebp = webpOf(stored);
    ASSERT_EQ(std::string(hugeWebp.begin() + 12, hugeWebp.begin() + 16), "VP8L");
    // After the signature byte: 14 bits of width - 1, 14 of height - 1.
    hugeWebp[21] = 0xFF;
    hugeWebp[22] = 0xFF;
    hugeWebp[23] = 0xFF;
    hugeWebp[24] = static_cast<uint8_t>((hugeWebp[24] & 0xF0) | 0x0F);  // 16384 x 16384
    struct Huge {
        const char* name;
        const Bytes& bytes;
        uint32_t side;
    };
    for (const Huge& c : {Huge{"JPEG", hugeJpeg, 65280}, Huge{"WebP", hugeWebp, 16384}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> seen;
        std::string said = errorOf(c.bytes, [&](uint32_t w, uint32_t h) { seen = {w, h}; });
        EXPECT_EQ(seen, (std::vector<uint32_t>{c.side, c.side}));
        EXPECT_NE(said.find("more than"), std::string::npos) << said;
        EXPECT_EQ(errorOf(c.bytes, [](uint32_t, uint32_t) { throw Error("refused"); }), "refused");
    }

    const Bytes jpeg = jpegOf(stored);
    const Bytes webp = webpOf(stored);
    struct Bad {
        const char* name;
        Bytes bytes;
        const char* said;
    };
    const Bad bad[] = {
        {"JPEG cut short", Bytes(jpeg.begin(), jpeg.end() - 40), "photo.png: damaged JPEG data"},
        {"JPEG header only", Bytes(jpeg.begin(), jpeg.begin() + 4), "photo.png: not a JPEG"},
        {"WebP cut short", Bytes(webp.begin(), webp.end() - 10), "photo.png: "},
        {"CMYK JPEG", jpegOf(stored, TJPF_CMYK), "photo.png: a CMYK JPEG (made for print)"},
        {"GIF", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
         "photo.png: a GIF picture; folio-pack reads PNG, JPEG and WebP"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'},
         "photo.png: not a picture file; folio-pack reads PNG, JPEG and WebP"},
        {"empty", Bytes{}, "photo.png: not a picture file"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.bytes).rfind(c.said, 0), 0u) << errorOf(c.bytes);
    }
}

TEST(PictureFormats, AnAnimatedWebpIsRefused) {
    const Image frame = cells(GRID);
    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder =
        WebPAnimEncoderNew(static_cast<int>(frame.width), static_cast<int>(frame.height), &options);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    config.lossless = 1;
    for (int timestamp : {0, 100}) {
        WebPPicture picture;
        ASSERT_TRUE(WebPPictureInit(&picture));
        picture.use_argb = 1;
        picture.width = static_cast<int>(frame.width);
        picture.height = static_cast<int>(frame.height);
        ASSERT_TRUE(
            WebPPictureImportRGBA(&picture, frame.rgba.data(), static_cast<int>(frame.width * 4)));
        if (timestamp > 0)  // a second frame that differs
            WebPPictureImportRGBA(&picture, cells("BA/DC/FE").rgba.data(),
                                  static_cast<int>(frame.width * 4));
        ASSERT_TRUE(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, 200, nullptr);
    WebPData assembled{};
    ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &assembled));
    Bytes animated(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    WebPAnimEncoderDelete(encoder);
    EXPECT_EQ(errorOf(animated),
              "photo.png: an animated WebP picture; a page shows one still picture");
}

}  // namespace
}  // namespace picture
