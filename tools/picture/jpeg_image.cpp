// JPEG through libjpeg-turbo's TurboJPEG interface.
#include <turbojpeg.h>

#include <memory>

#include "tools/picture/decoders.h"

namespace picture {
namespace {

struct HandleFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

Image decodeJpeg(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check) {
    std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
    if (!handle)
        throw Error(name + ": out of memory");
    auto failure = [&](const char* doing) {
        return Error(name + ": " + doing + ": " + tjGetErrorStr2(handle.get()));
    };
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling,
                            &colourSpace) != 0) {
        throw failure("not a JPEG picture that can be read");
    }
    if (width <= 0 || height <= 0)
        throw Error(name + ": not a JPEG picture that can be read: its header is missing");
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) {
        throw Error(name +
                    ": a CMYK JPEG (made for print), which has no one set of screen "
                    "colours; save it in RGB");
    }
    const Orientation orientation = orientationOf(bytes);
    const bool swapped = swapsSides(orientation);
    checkSize(name, static_cast<uint32_t>(swapped ? height : width),
              static_cast<uint32_t>(swapped ? width : height), check);

    Image image;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    // A warning (data cut short, stray bytes) would leave part of the
    // picture grey: the file is refused instead. So is a progressive file of
    // absurdly many scans, which takes minutes to decode.
    if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), image.rgba.data(), width, 0, height,
                      TJPF_RGBA, TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
        throw failure("damaged JPEG data");
    }
    turnUpright(image, orientation);
    return image;
}

}  // namespace picture
