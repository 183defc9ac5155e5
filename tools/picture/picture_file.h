// Pictures in, whatever their format: PNG, JPEG or WebP, told apart by the
// file's first bytes (never by its name), each decoded by its own library
// into the same 8-bit RGBA picture, turned upright as its EXIF orientation
// says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/png/png_image.h"

namespace picture {

using Image = png::Image;
using Error = png::Error;
// Told the picture's size as it will be shown (after any turn by its
// orientation), before any memory is taken for its pixels.
using SizeCheck = png::SizeCheck;

enum class Format { png, jpeg, webp };

// The format the bytes begin as, among those read; nullopt for any other.
std::optional<Format> formatOf(std::span<const uint8_t> bytes);

// The most bytes a picture file may have: far past any photograph.
constexpr size_t MAX_FILE_BYTES = size_t{256} << 20;

// The picture in bytes (a whole file); name says which in errors. A file in
// a format that is not read is refused with its format's name where it is
// known ("a GIF picture; folio-pack reads PNG, JPEG and WebP").
Image decode(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check = {});

// The same from a file of at most MAX_FILE_BYTES.
Image read(const std::string& path, const SizeCheck& check = {});

}  // namespace picture
