// WebP through libwebp, the EXIF chunk found by its demuxer.
#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "tools/picture/decoders.h"

namespace picture {
namespace {

struct DemuxerFree {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// Anything that hinders finding the EXIF chunk gives upright, so faulty metadata alone does not
// refuse the picture.
Orientation webpOrientation(std::span<const uint8_t> bytes) {
    WebPData data{bytes.data(), bytes.size()};
    std::unique_ptr<WebPDemuxer, DemuxerFree> demuxer(WebPDemux(&data));
    if (!demuxer || (WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) == 0)
        return Orientation::upright;
    WebPChunkIterator chunk{};
    Orientation orientation = Orientation::upright;
    // Chunks are numbered from 1. The iterator points into the demuxer's data, so the orientation
    // is read before the iterator is released.
    if (WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk))
        orientation = orientationOf(std::span(chunk.chunk.bytes, chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

}  // namespace

Image decodeWebp(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check) {
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        throw Error(name + ": not a WebP picture that can be read");
    if (features.has_animation)
        throw Error(name + ": an animated WebP picture; a page shows one still picture");
    const Orientation orientation = webpOrientation(bytes);
    const bool swapped = swapsSides(orientation);
    const auto width = static_cast<uint32_t>(features.width);
    const auto height = static_cast<uint32_t>(features.height);
    // The check gets the size as shown: a stored 400 x 300 picture to be turned a quarter is
    // checked as 300 x 400.
    checkSize(name, swapped ? height : width, swapped ? width : height, check);

    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    // Decoded in the stored size, rows of width * 4 bytes (1600 for 400 pixels), because the
    // buffer still has the untouched layout.
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.rgba.data(), image.rgba.size(),
                           static_cast<int>(width * 4)) == nullptr) {
        throw Error(name + ": damaged WebP data");
    }
    // Only now may width and height swap; the decoding above relies on the stored ones.
    turnUpright(image, orientation);
    return image;
}

}  // namespace picture
