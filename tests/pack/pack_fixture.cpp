/*
 * Makes the inputs the folio-pack tests feed to the tool: fonts and a PNG file put together byte
 * by byte, and pixel arrays and palettes computed from formulas. A font goes from a list of
 * entries through a byte buffer to disk, with writeAsciiFont supplying a ready list to writeFont.
 * The picture helpers return plain arrays and keep no state, so the same arguments give the same
 * picture again.
 */
#include "tests/pack/pack_fixture.h"

#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <random>

namespace pack::test {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Covers characters up to U+FFFF in one to three bytes; callers must stay in that range. U+00E9
// becomes C3 A9, and U+2014 becomes E2 80 94.
void putUtf8(std::vector<uint8_t>& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

void writeFont(const std::string& path, PsfForm form, uint32_t glyphCount,
               const std::vector<FontEntry>& table, bool gzip) {
    std::vector<uint8_t> bytes;
    if (form == PsfForm::psf1) {
        // Mode bit 0 means 512 glyphs and bit 1 a Unicode table; PSF1 has no other count, so any
        // other glyphCount is read as 256.
        bytes = {0x36, 0x04, static_cast<uint8_t>((glyphCount == 512 ? 1 : 0) | 2), GLYPH_HEIGHT};
    } else {
        bytes = {0x72, 0xB5, 0x4A, 0x86};
        for (uint32_t v : {0u, 32u, 1u, glyphCount, 16u, 16u, 8u})
            put32(bytes, v);
    }
    for (uint32_t g = 0; g < glyphCount; ++g) {
        auto rows = testGlyph(g);
        bytes.insert(bytes.end(), rows.begin(), rows.end());
    }
    // The table is stored by glyph position, so a glyph no entry names still gets its end mark.
    // Entries may come in any order, several for one glyph are joined, and one at or past
    // glyphCount is left out.
    for (uint32_t g = 0; g < glyphCount; ++g) {
        for (const FontEntry& entry : table) {
            if (entry.glyph != g)
                continue;
            for (char32_t c : entry.characters) {
                if (form == PsfForm::psf1) {
                    bytes.push_back(static_cast<uint8_t>(c));
                    bytes.push_back(static_cast<uint8_t>(c >> 8));
                } else {
                    putUtf8(bytes, c);
                }
            }
        }
        if (form == PsfForm::psf1) {
            bytes.push_back(0xFF);
            bytes.push_back(0xFF);
        } else {
            bytes.push_back(0xFF);
        }
    }
    if (gzip) {
        gzFile file = gzopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(file);
    } else {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
}

std::string writeAsciiFont(const std::filesystem::path& dir, const std::vector<char32_t>& extra) {
    std::vector<FontEntry> table;
    for (char32_t c = 32; c <= 126; ++c)
        table.push_back({static_cast<uint32_t>(c), {c}});
    // Glyph 127 + i takes extra[i], so 129 extras fill the 256 glyphs; writeFont would leave out
    // any after them.
    for (size_t i = 0; i < extra.size(); ++i)
        table.push_back({static_cast<uint32_t>(127 + i), {extra[i]}});
    std::string path = (dir / "test.psfu").string();
    writeFont(path, PsfForm::psf2, 256, table, false);
    return path;
}

std::string pngHeaderOnly(uint32_t width, uint32_t height) {
    auto big = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The length counts the data alone, the check sum the type and the data. Both are right, so a
    // reader is not stopped by them before it judges the size.
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string body = type + data;
        uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return big(static_cast<uint32_t>(data.size())) + body + big(static_cast<uint32_t>(crc));
    };
    // 8-bit RGB, no interlace; the data is a zlib stream of a few zero bytes.
    std::string header = big(width) + big(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string data("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) +
           chunk("IEND", "");
}

std::vector<uint8_t> busyRgb(uint32_t seed) {
    // Each channel in steps of 16: still thousands of colours, in gradients
    // with a fine pattern and noise, but few enough distinct ones that a
    // quantizer's histogram of them is small and quick.
    constexpr int STEP_MASK = 0xF0;
    std::mt19937 random(seed);
    std::vector<uint8_t> rgb(static_cast<size_t>(PICTURE_SIZE) * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            size_t p = (static_cast<size_t>(y) * SCREEN_WIDTH + x) * 3;
            int noise = static_cast<int>(random() % 48);
            // The mask also drops bit 8, so a sum past 255 wraps to a dark step: 255 + 47 = 302
            // gives 32.
            rgb[p] = static_cast<uint8_t>((x * 255 / 639 + noise) & STEP_MASK);
            rgb[p + 1] = static_cast<uint8_t>(
                (y * 255 / 479 + ((x / 16 + y / 16) % 2) * 64) & STEP_MASK);
            rgb[p + 2] = static_cast<uint8_t>(((x + y) * 255 / 1118 + noise / 2) & STEP_MASK);
        }
    }
    return rgb;
}

std::vector<uint8_t> indexedPixels(const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> pixels(PICTURE_SIZE);
    // Runs of 37 pixels step through the indices, with one more step every 6400 pixels, which is
    // ten rows. The remainder needs indices not to be empty.
    for (size_t p = 0; p < pixels.size(); ++p)
        pixels[p] = indices[(p / 37 + p / 6400) % indices.size()];
    return pixels;
}

// Green falls by one per entry, so up to 256 entries all differ, and a test can tell by colour
// which entry it got.
std::vector<png::Rgb> testPalette(int entries) {
    std::vector<png::Rgb> palette;
    for (int i = 0; i < entries; ++i) {
        palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(i * 11 + 5)});
    }
    return palette;
}

}  // namespace pack::test
