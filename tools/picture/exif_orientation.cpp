/*
 * Reads the orientation from a picture's EXIF bytes with libexif and rearranges decoded pixels so
 * that they show upright. orientationOf answers upright for whatever it cannot use, and
 * turnUpright does nothing for upright, so the one's result can go straight to the other. The
 * values of Orientation must be EXIF's own 1 to 8, since the number read is cast to it and
 * swapsSides compares by number.
 */
#include "tools/picture/exif_orientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>
#include <vector>

namespace picture {
namespace {

struct ExifDataFree {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

constexpr uint8_t EXIF_HEADER[] = {'E', 'x', 'i', 'f', 0, 0};

// TIFF opens with its byte order and the number 42 in two bytes: 42 comes first after "II", second
// after "MM".
bool startsWithTiffHeader(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42) ||
                                 (bytes[0] == 'M' && bytes[1] == 'M' && bytes[3] == 42));
}

}  // namespace

Orientation orientationOf(std::span<const uint8_t> exif) {
    // A WebP file's EXIF chunk may hold the TIFF structure bare; the library
    // reads it after the header a JPEG segment has.
    std::vector<uint8_t> withHeader;
    if (startsWithTiffHeader(exif)) {
        withHeader.assign(std::begin(EXIF_HEADER), std::end(EXIF_HEADER));
        withHeader.insert(withHeader.end(), exif.begin(), exif.end());
        // From here exif views withHeader, which is therefore declared outside this block.
        exif = withHeader;
    }
    std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new());
    if (!data || exif.size() > UINT32_MAX)
        return Orientation::upright;
    // Read as it stands: no entries made up to fit the standard.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), exif.data(), static_cast<unsigned int>(exif.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The file decides the entry's format and size, so both are checked before two bytes are read
    // from it.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2) {
        return Orientation::upright;
    }
    // The bytes 0 and 6 are 6 in a big-endian file but 1536 in a little-endian one, which the
    // range check turns into upright.
    ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    if (value < 1 || value > 8)
        return Orientation::upright;
    return static_cast<Orientation>(value);
}

// The four orientations from transposed on exchange rows and columns.
bool swapsSides(Orientation orientation) {
    return static_cast<int>(orientation) >= static_cast<int>(Orientation::transposed);
}

void turnUpright(png::Image& image, Orientation orientation) {
    if (orientation == Orientation::upright)
        return;
    const size_t width = image.width, height = image.height;
    const bool swapped = swapsSides(orientation);
    const size_t shownWidth = swapped ? height : width;
    const size_t shownHeight = swapped ? width : height;
    // The stored pixel that shows at (x, y) once upright.
    auto source = [&](size_t x, size_t y) -> size_t {
        size_t sx = x, sy = y;
        switch (orientation) {
            case Orientation::upright:
                break;
            case Orientation::mirrored:
                sx = width - 1 - x;
                break;
            case Orientation::upsideDown:
                sx = width - 1 - x;
                sy = height - 1 - y;
                break;
            case Orientation::flipped:
                sy = height - 1 - y;
                break;
            case Orientation::transposed:
                sx = y;
                sy = x;
                break;
            case Orientation::turnedClockwise:
                // For a stored picture 3 wide and 2 high, shown as 2 by 3, the shown (0, 0) comes
                // from the stored (0, 1), index 3: the bottom left corner becomes the top left.
                sx = y;
                sy = height - 1 - x;
                break;
            case Orientation::transverse:
                sx = width - 1 - y;
                sy = height - 1 - x;
                break;
            case Orientation::turnedAnticlockwise:
                sx = width - 1 - y;
                sy = x;
                break;
        }
        return sy * width + sx;
    };
    // Separate buffers, because moving pixels in place would overwrite some not yet read.
    std::vector<uint8_t> rgba(image.rgba.size());
    std::vector<uint8_t> indices(image.indices.size());
    for (size_t y = 0; y < shownHeight; ++y) {
        for (size_t x = 0; x < shownWidth; ++x) {
            size_t from = source(x, y), to = y * shownWidth + x;
            std::memcpy(&rgba[to * 4], &image.rgba[from * 4], 4);
            if (!indices.empty())
                indices[to] = image.indices[from];
        }
    }
    image.rgba = std::move(rgba);
    image.indices = std::move(indices);
    image.width = static_cast<uint32_t>(shownWidth);
    image.height = static_cast<uint32_t>(shownHeight);
}

}  // namespace picture
