// PNG files in and out, through libpng: RGB(A) and indexed pictures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace png {

// Thrown with a message that names the file and what is wrong with it.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Rgb {
    uint8_t red, green, blue;
};

// A picture as read: always RGBA 8-bit; when the file is indexed, also its
// palette indices and palette (up to 256 entries, alpha per entry).
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    bool indexed = false;
    std::vector<uint8_t> indices;                 // width * height, when indexed
    std::vector<std::array<uint8_t, 4>> palette;  // RGBA, when indexed
};

// The most pixels a picture may have, whatever its use: checked from the
// header, before any memory is taken for the pixels.
constexpr uint64_t MAX_PIXELS = uint64_t{1} << 26;

// Told the header's size before the pixels are decoded; throws (any
// exception) to refuse the picture.
using SizeCheck = std::function<void(uint32_t width, uint32_t height)>;

Image read(const std::string& path, const SizeCheck& check = {});
// The same from the bytes of a PNG file in memory; name says which in errors.
Image decode(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check = {});

// How hard the encoder works: smallest for files that are kept (books'
// pictures, renders), fast for throwaway output such as snapshots, which
// come out somewhat larger in a fraction of the time. A file written fast
// is throwaway output and is not synced to disk either (output::Options).
enum class Compression { smallest, fast };

// RGB, 8 bits per component, rows top first, as the bytes of a PNG file;
// name says which picture in an error.
std::vector<uint8_t> encodeRgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               const std::string& name,
                               Compression compression = Compression::smallest);
// RGBA, 8 bits per component, alpha straight (not premultiplied).
std::vector<uint8_t> encodeRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                                const std::string& name);
// One byte per pixel into a palette of up to 256 colours.
std::vector<uint8_t> encodeIndexed(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& indices,
                                   const std::vector<Rgb>& palette, const std::string& name,
                                   Compression compression = Compression::smallest);

// The bytes of a PNG file (one of the above) written as an output
// (tools/output): atomically, only over a regular file that is none of the
// inputs; synced to disk unless written fast.
void writeEncoded(const std::string& path, const std::vector<uint8_t>& bytes,
                  const std::vector<std::string>& inputs, Compression compression);

// Encoded and written as an output.
void writeRgb(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgb, const std::vector<std::string>& inputs = {},
              Compression compression = Compression::smallest);
void writeIndexed(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                  const std::vector<std::string>& inputs = {},
                  Compression compression = Compression::smallest);

}  // namespace png
