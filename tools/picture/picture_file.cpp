/*
 * Tells a picture's format from its first bytes and hands the whole file to the decoder for that
 * format; bytes that match none are refused with the likely format named. Reading from a path
 * loads the file first, then takes the same way. The size check here serves the JPEG and WebP
 * decoders, which call it between reading a header and taking memory for pixels; the PNG decoder
 * makes its own.
 */
#include "tools/picture/picture_file.h"

#include <algorithm>
#include <array>

#include "tools/input/input_file.h"
#include "tools/picture/decoders.h"

namespace picture {
namespace {

bool startsWith(std::span<const uint8_t> bytes, size_t at, std::string_view magic) {
    // Input too short for the magic is no match, and the length test must come first to keep the
    // comparison inside the bytes. The cast matters where char is signed: '\x89' would be -119
    // there and never equal the byte 137.
    return bytes.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                      [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

// Formats an author may well have that are not read, by their first bytes:
// named in the error so that the author knows what to convert.
std::string_view otherFormatOf(std::span<const uint8_t> bytes) {
    struct Magic {
        size_t at;
        std::string_view bytes;
        std::string_view name;
    };
    // The TIFF entries give their length because a string_view made from a plain literal stops at
    // the first NUL: "MM\0*" would shrink to "MM".
    static constexpr std::array<Magic, 9> OTHERS{{
        {0, "GIF87a", "a GIF picture"},
        {0, "GIF89a", "a GIF picture"},
        {0, "BM", "a BMP picture"},
        {0, std::string_view("II*\0", 4), "a TIFF picture"},
        {0, std::string_view("MM\0*", 4), "a TIFF picture"},
        {4, "ftypheic", "a HEIC picture"},
        {4, "ftypheix", "a HEIC picture"},
        {4, "ftypmif1", "a HEIF picture"},
        {4, "ftypavif", "an AVIF picture"},
    }};
    for (const Magic& magic : OTHERS) {
        if (startsWith(bytes, magic.at, magic.bytes))
            return magic.name;
    }
    return "not a picture file";
}

}  // namespace

std::optional<Format> formatOf(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1a\n"))
        return Format::png;
    if (startsWith(bytes, 0, "\xff\xd8\xff"))
        return Format::jpeg;
    // RIFF also begins WAV and AVI files, so the kind at byte 8, after the four bytes of length,
    // must match too.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return Format::webp;
    return std::nullopt;
}

void checkSize(const std::string& name, uint32_t width, uint32_t height, const SizeCheck& check) {
    if (width == 0 || height == 0)
        throw Error(name + ": the picture has no pixels");
    if (check)
        check(width, height);
    // Multiplied in 64 bits: in 32 bits 65536 x 65536 would wrap to 0 and pass.
    if (static_cast<uint64_t>(width) * height > png::MAX_PIXELS) {
        throw Error(name + ": the picture is " + std::to_string(width) + " x " +
                    std::to_string(height) + ", more than the " + std::to_string(png::MAX_PIXELS) +
                    " pixels folio-pack reads");
    }
}

Image decode(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check) {
    const std::optional<Format> format = formatOf(bytes);
    if (!format) {
        throw Error(name + ": " + std::string(otherFormatOf(bytes)) +
                    "; folio-pack reads PNG, JPEG and WebP");
    }
    switch (*format) {
        case Format::png:
            return png::decode(bytes, name, check);
        case Format::jpeg:
            return decodeJpeg(bytes, name, check);
        case Format::webp:
            break;
    }
    return decodeWebp(bytes, name, check);
}

Image read(const std::string& path, const SizeCheck& check) {
    std::vector<uint8_t> bytes;
    try {
        bytes = input::readFile(path, MAX_FILE_BYTES, "a picture");
    } catch (const input::Error& e) {
        // Rethrown as this namespace's Error, so callers need to catch only one type.
        throw Error(e.what());
    }
    return decode(bytes, path, check);
}

}  // namespace picture
