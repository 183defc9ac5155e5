// PNG files in and out, through libpng: RGB(A) and indexed pictures.
#pragma once

#include <array>
#include <cstdint>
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

Image read(const std::string& path);

// RGB, 8 bits per component, rows top first, as the bytes of a PNG file;
// name says which picture in an error.
std::vector<uint8_t> encodeRgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               const std::string& name);
// One byte per pixel into a palette of up to 256 colours.
std::vector<uint8_t> encodeIndexed(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& indices,
                                   const std::vector<Rgb>& palette, const std::string& name);

// The same, written as an output (tools/output): atomically, only over a
// regular file that is none of the inputs.
void writeRgb(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgb, const std::vector<std::string>& inputs = {});
void writeIndexed(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                  const std::vector<std::string>& inputs = {});

}  // namespace png
