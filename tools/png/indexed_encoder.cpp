/*
 * Encodes indexed pictures as PNG and keeps the results in a list, most recently used first. Both
 * public methods go through one lookup: a miss encodes and stores the file, a hit overwrites the
 * palette bytes and their check sum inside the stored file. The result is a reference into that
 * list, so it is copied or written out before another call can change it.
 */
#include "tools/png/indexed_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace png {
namespace {

constexpr size_t SIGNATURE = 8;
constexpr std::array<uint8_t, 4> PALETTE_TYPE = {'P', 'L', 'T', 'E'};

uint32_t bigEndian(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

void putBigEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// Where the palette chunk's data starts in a PNG file; 0 where it has none.
size_t paletteChunk(const std::vector<uint8_t>& file) {
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte check sum, hence 12
    // bytes besides the data. The header chunk at 8 has 13 bytes of data, so the next starts at
    // 33; a palette there has its data at 41.
    size_t at = SIGNATURE;
    while (at + 12 <= file.size()) {
        const size_t length = bigEndian(&file[at]);
        if (std::equal(PALETTE_TYPE.begin(), PALETTE_TYPE.end(), file.begin() + at + 4)) {
            return at + 8;
        }
        at += 12 + length;
    }
    return 0;
}

}  // namespace

IndexedEncoder::IndexedEncoder(Compression compression, size_t keptBytes, size_t keptPictures)
    : compression_(compression), keptLimit_(keptBytes), keptCountLimit_(keptPictures) {}

const std::vector<uint8_t>& IndexedEncoder::made(uint32_t width, uint32_t height,
                                                 const std::vector<uint8_t>& indices,
                                                 const std::vector<Rgb>& palette,
                                                 const std::string& name) {
    const size_t paletteLength = palette.size() * 3;
    // Width and height are compared because 2 x 3 and 3 x 2 pictures can have equal indices. The
    // palette's length must match as the chunk is overwritten in place; its colours may differ.
    // Compression is fixed for the encoder, so it needs no test.
    auto same = std::find_if(made_.begin(), made_.end(), [&](const Made& m) {
        return m.width == width && m.height == height && m.paletteLength == paletteLength &&
               m.indices == indices;
    });
    if (same == made_.end()) {
        // Encoded before anything is dropped: if this throws, the kept pictures stay as they were.
        std::vector<uint8_t> file =
            encodeIndexed(width, height, indices, palette, name, compression_);
        // Room made by the least recently used; the last to go lends its
        // memory to the new one.
        std::list<Made> gone;
        // Only indices count towards the byte limit, not the files. A picture larger than the
        // limit empties the list and is then kept alone, so there is always an entry to return a
        // reference to.
        while (!made_.empty() &&
               (keptBytes_ + indices.size() > keptLimit_ || made_.size() >= keptCountLimit_)) {
            keptBytes_ -= made_.back().indices.size();
            gone.splice(gone.begin(), made_, std::prev(made_.end()));
        }
        if (gone.empty()) {
            made_.emplace_front();
        } else {
            made_.splice(made_.begin(), gone, gone.begin());
        }
        keptBytes_ += indices.size();
        Made& m = made_.front();
        m.width = width;
        m.height = height;
        m.indices.assign(indices.begin(), indices.end());
        m.file = std::move(file);
        m.paletteAt = paletteChunk(m.file);
        // A file without a palette chunk (none that encodeIndexed writes) is
        // kept under a palette length no palette has, so it is never reused.
        m.paletteLength = m.paletteAt == 0 ? 1 : paletteLength;
        return m.file;
    }
    // Splicing relinks the node without copying, and the iterator same stays valid for the lines
    // below.
    made_.splice(made_.begin(), made_, same);
    std::vector<uint8_t>& file = same->file;
    uint8_t* data = file.data() + same->paletteAt;
    for (const Rgb& c : palette) {
        *data++ = c.red;
        *data++ = c.green;
        *data++ = c.blue;
    }
    // The chunk's check sum covers its type and its data.
    const uint8_t* typed = file.data() + same->paletteAt - 4;
    // With two colours the palette is 6 bytes, so 10 bytes are summed, from the type on; the sum
    // goes right after the data.
    const uLong sum = crc32(0, typed, static_cast<uInt>(4 + paletteLength));
    putBigEndian(file.data() + same->paletteAt + paletteLength, static_cast<uint32_t>(sum));
    return file;
}

std::vector<uint8_t> IndexedEncoder::encode(uint32_t width, uint32_t height,
                                            const std::vector<uint8_t>& indices,
                                            const std::vector<Rgb>& palette,
                                            const std::string& name) {
    return made(width, height, indices, palette, name);
}

void IndexedEncoder::write(const std::string& path, uint32_t width, uint32_t height,
                           const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                           const std::vector<std::string>& inputs) {
    writeEncoded(path, made(width, height, indices, palette, path), inputs, compression_);
}

}  // namespace png
