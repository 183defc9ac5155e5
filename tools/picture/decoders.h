// What the picture decoders share (tools/picture inside only).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/picture/exif_orientation.h"
#include "tools/picture/picture_file.h"

namespace picture {

// Refuses a picture larger than png::MAX_PIXELS, then asks check: from the
// header, before the pixels are decoded.
void checkSize(const std::string& name, uint32_t width, uint32_t height, const SizeCheck& check);

Image decodeJpeg(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check);
Image decodeWebp(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check);

}  // namespace picture
