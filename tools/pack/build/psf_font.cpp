/*
 * Loads an 8 x 16 console font into glyph bitmaps and a map from character to glyph. The whole
 * file is unpacked into memory first, then parsePsfFont chooses a reader by the magic bytes. Both
 * readers go the same way: check the header, copy the glyphs, then either walk the Unicode table
 * that follows them or, without one, map each glyph number to itself. Damage of any kind found on
 * the way ends in a BuildError that names the path.
 */
#include "tools/pack/build/psf_font.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "tools/input/input_file.h"
#include "tools/pack/build/build_error.h"
#include "tools/pack/build/utf8.h"

namespace pack {
namespace {

// No console font comes near this; a larger file is not one.
constexpr size_t MAX_FONT_FILE = 4u << 20;

constexpr uint8_t PSF1_MAGIC[] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;
// PSF1 table values are 16-bit, low byte first, and these two are markers among them, not
// characters.
constexpr uint16_t PSF1_SEQUENCE_START = 0xFFFE;
constexpr uint16_t PSF1_GLYPH_END = 0xFFFF;

constexpr uint8_t PSF2_MAGIC[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HAS_TABLE = 0x01;
// Neither byte can occur in well-formed UTF-8, so a marker is told from a character by its first
// byte alone.
constexpr uint8_t PSF2_SEQUENCE_START = 0xFE;
constexpr uint8_t PSF2_GLYPH_END = 0xFF;

constexpr int FONT_WIDTH = 8;  // one byte per glyph row

// gzread reads plain files as they are, so one path serves both forms.
std::vector<uint8_t> readAll(const std::string& path) {
    struct Closer {
        void operator()(gzFile_s* f) const { gzclose(f); }
    };
    std::unique_ptr<gzFile_s, Closer> file;
    try {
        // Opened by us, never waiting on it; gzip takes the descriptor over.
        input::OpenFile opened = input::openFile(path);
        file.reset(gzdopen(opened.fd(), "rb"));
        if (!file) {
            throw BuildError(path + ": cannot open the font: " + std::strerror(errno));
        }
        // Released only once gzdopen has succeeded; until then the descriptor still belongs to
        // opened.
        opened.release();
    } catch (const input::Error& e) {
        throw BuildError(std::string("cannot open the font: ") + e.what());
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        int got = gzread(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            throw BuildError(path + ": cannot read the font (damaged or not gzip)");
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Checked after each piece and on the unpacked size, so a small gzip file that expands
        // enormously is stopped at most one chunk past the limit.
        if (bytes.size() > MAX_FONT_FILE) {
            throw BuildError(path + ": not a PSF font (far too large)");
        }
    }
    return bytes;
}

// The caller makes sure that four bytes are there. The top byte is widened before the shift, since
// 0x80 << 24 does not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

[[noreturn]] void cutShort(const std::string& path) {
    throw BuildError(path + ": the font file ends before its glyphs do");
}

void readGlyphs(const std::string& path, const std::vector<uint8_t>& bytes, size_t at,
                uint32_t count, uint32_t bytesPerGlyph, PsfFont& font) {
    // Summed in 64 bits, so a huge count from the header cannot wrap round and pass. The copy
    // below takes GLYPH_HEIGHT bytes a glyph, which relies on both callers having checked that
    // bytesPerGlyph equals it.
    if (at + static_cast<uint64_t>(count) * bytesPerGlyph > bytes.size()) {
        cutShort(path);
    }
    font.glyphs.resize(count);
    for (uint32_t g = 0; g < count; ++g) {
        std::memcpy(font.glyphs[g].data(), &bytes[at + g * bytesPerGlyph], GLYPH_HEIGHT);
    }
}

// Glyph 65 then draws U+0041, and so on up to the last glyph.
void mapEachGlyphToItself(PsfFont& font) {
    for (uint32_t g = 0; g < font.glyphs.size(); ++g) {
        font.glyphOf.emplace(g, g);
    }
}

void readPsf1(const std::string& path, const std::vector<uint8_t>& bytes, PsfFont& font) {
    if (bytes.size() < 4) {
        cutShort(path);
    }
    uint8_t mode = bytes[2];
    uint8_t height = bytes[3];
    if (height != GLYPH_HEIGHT) {
        throw BuildError(path + ": the font is 8 x " + std::to_string(height) +
                         "; a book needs 8 x 16");
    }
    uint32_t count = mode & PSF1_MODE_512 ? 512 : 256;
    readGlyphs(path, bytes, 4, count, height, font);
    if (!(mode & PSF1_MODE_HAS_TABLE)) {
        mapEachGlyphToItself(font);
        return;
    }
    // The table starts right after the glyphs: with 256 of them at 4 + 256 * 16 = 4100. It holds
    // one run of values per glyph, in glyph order, each closed by PSF1_GLYPH_END.
    size_t at = 4 + static_cast<size_t>(count) * height;
    for (uint32_t g = 0; g < count; ++g) {
        bool inSequence = false;
        for (;;) {
            if (at + 2 > bytes.size()) {
                throw BuildError(path + ": the font's Unicode table is cut short");
            }
            uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            at += 2;
            if (value == PSF1_GLYPH_END) {
                break;
            }
            if (value == PSF1_SEQUENCE_START) {
                inSequence = true;  // combining sequences: nothing a book can use
            } else if (!inSequence) {
                // emplace keeps the first entry, so a character listed under two glyphs is drawn
                // by the lower-numbered one. Once a sequence has started, the rest of the glyph's
                // run is skipped.
                font.glyphOf.emplace(value, g);
            }
        }
    }
}

void readPsf2(const std::string& path, const std::vector<uint8_t>& bytes, PsfFont& font) {
    if (bytes.size() < 32) {
        cutShort(path);
    }
    // The fields are read at fixed offsets, which the 32-byte check above covers.
    uint32_t headerSize = le32(bytes, 8);
    uint32_t flags = le32(bytes, 12);
    uint32_t count = le32(bytes, 16);
    uint32_t bytesPerGlyph = le32(bytes, 20);
    uint32_t height = le32(bytes, 24);
    uint32_t width = le32(bytes, 28);
    if (width != FONT_WIDTH || height != GLYPH_HEIGHT) {
        throw BuildError(path + ": the font is " + std::to_string(width) + " x " +
                         std::to_string(height) + "; a book needs 8 x 16");
    }
    // The bound on count also keeps the glyph array small, and a headerSize under 32 would place
    // glyphs inside the fields just read.
    if (bytesPerGlyph != GLYPH_HEIGHT || headerSize < 32 || count == 0 || count > 65536) {
        throw BuildError(path + ": not a usable PSF2 font (odd header)");
    }
    readGlyphs(path, bytes, headerSize, count, bytesPerGlyph, font);
    if (!(flags & PSF2_HAS_TABLE)) {
        mapEachGlyphToItself(font);
        return;
    }
    // With a 32-byte header and 512 glyphs the table starts at 32 + 512 * 16 = 8224.
    size_t at = headerSize + static_cast<size_t>(count) * bytesPerGlyph;
    // The view spans the whole file, not just the table, so that at means the same position in it
    // as in bytes.
    std::string_view table(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (uint32_t g = 0; g < count; ++g) {
        bool inSequence = false;
        for (;;) {
            if (at >= bytes.size()) {
                throw BuildError(path + ": the font's Unicode table is cut short");
            }
            // Markers are looked for before decoding, because nextCharacter would meet them as
            // malformed UTF-8.
            if (bytes[at] == PSF2_GLYPH_END) {
                ++at;
                break;
            }
            if (bytes[at] == PSF2_SEQUENCE_START) {
                inSequence = true;
                ++at;
                continue;
            }
            std::optional<char32_t> c = nextCharacter(table, at);
            if (!c) {
                throw BuildError(path + ": the font's Unicode table holds malformed UTF-8");
            }
            if (!inSequence) {
                font.glyphOf.emplace(*c, g);
            }
        }
    }
}

}  // namespace

PsfFont readPsfFont(const std::string& path) {
    return parsePsfFont(readAll(path), path);
}

PsfFont parsePsfFont(const std::vector<uint8_t>& bytes, const std::string& path) {
    PsfFont font;
    // The length is tested before each comparison, so an empty or tiny file falls through to the
    // error.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), PSF2_MAGIC, 4) == 0) {
        readPsf2(path, bytes, font);
    } else if (bytes.size() >= 2 && std::memcmp(bytes.data(), PSF1_MAGIC, 2) == 0) {
        readPsf1(path, bytes, font);
    } else {
        throw BuildError(path + ": not a PSF font");
    }
    return font;
}

}  // namespace pack
