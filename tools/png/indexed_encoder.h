// Indexed pictures compressed once, however many palettes they are written
// with. A PNG's compressed pixels depend on the indices alone; its palette is
// a chunk of its own. The encoder keeps the files of the last pictures it
// made, and a picture met again, under any palette of the same length, is
// that file with the palette chunk written afresh: the very bytes a fresh
// encoding gives, at the cost of a copy. A book whose pages share a picture
// (a title page's background, one drawing under several texts) is then
// unpacked at the cost of its distinct pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "tools/png/png_image.h"

namespace png {

class IndexedEncoder {
  public:
    // The indices of the pictures kept, at most, by default: a dozen pages'
    // pictures, or their shade tables and pointer images by the thousand,
    // which a fuzzer's inputs share from one to the next.
    static constexpr size_t KEPT_BYTES = size_t{4} << 20;

    // keptPictures bounds how many are kept whatever their size: a reader of
    // many books (a fuzzer) that sets it reuses the kept memory once that
    // many are met, rather than taking more for each new small picture.
    explicit IndexedEncoder(Compression compression = Compression::smallest,
                            size_t keptBytes = KEPT_BYTES, size_t keptPictures = SIZE_MAX);

    // As encodeIndexed.
    std::vector<uint8_t> encode(uint32_t width, uint32_t height,
                                const std::vector<uint8_t>& indices,
                                const std::vector<Rgb>& palette, const std::string& name);
    // As writeIndexed.
    void write(const std::string& path, uint32_t width, uint32_t height,
               const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
               const std::vector<std::string>& inputs = {});

  private:
    struct Made {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint8_t> indices;
        std::vector<uint8_t> file;
        size_t paletteAt = 0;  // the palette chunk's data in file
        size_t paletteLength = 0;
    };
    // The file for these, kept: valid until the next call.
    const std::vector<uint8_t>& made(uint32_t width, uint32_t height,
                                     const std::vector<uint8_t>& indices,
                                     const std::vector<Rgb>& palette, const std::string& name);

    Compression compression_;
    size_t keptLimit_;
    size_t keptCountLimit_;
    std::list<Made> made_;  // the most recently used first
    size_t keptBytes_ = 0;
};

}  // namespace png
