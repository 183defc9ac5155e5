/*
 * Reads PNG files into RGBA pixels, and into indices and a palette as well where the file has one,
 * and makes PNG files from RGB, RGBA or indexed pixels. Both readers test the signature, set up
 * libpng with their own source of bytes and then share one decoding path, which checks the size
 * before taking memory for pixels. The encoders check their buffer's size and share one routine
 * that builds the file in memory; writing to disk is a separate last step. Failures inside libpng
 * leave it as exceptions thrown by the callbacks.
 */
#include "tools/png/png_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "tools/input/input_file.h"
#include "tools/output/format_name.h"
#include "tools/output/output_file.h"

namespace png {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Never waits on the path: a FIFO or a device is refused before a read.
File openForReading(const std::string& path) {
    try {
        input::OpenFile opened = input::openFile(path);
        File f(fdopen(opened.fd(), "rb"));
        if (!f) {
            throw Error(path + ": " + std::strerror(errno));
        }
        // Released only once the FILE exists: from here the FILE alone owns the descriptor, and
        // FileCloser closes it.
        opened.release();
        return f;
    } catch (const input::Error& e) {
        throw Error(e.what());
    }
}

// What an error of the PNG library means, in our words: its own ("Read
// Error", "Invalid IHDR data") never reach the user.
std::string whatIsWrong(std::string_view message) {
    static constexpr struct {
        std::string_view contains;
        const char* says;
    } MEANINGS[] = {
        {"CRC", "a checksum does not match the part of the file it guards"},
        {"Read Error", "the file ends before its picture does"},
        {"ends early", "the file ends before its picture does"},
        {"Not enough image data", "the file ends before its picture does"},
        {"IHDR", "its header describes no picture a PNG can hold"},
        {"PLTE", "its palette is missing or damaged"},
        {"palette", "its palette is missing or damaged"},
        {"tRNS", "its transparency is damaged"},
        {"memory", "out of memory"},
        {"IDAT", "its pixel data is damaged"},
        {"chunk", "one of its parts is damaged"},
    };
    // The first match wins, so the table's order matters: "IDAT: CRC error" holds both "CRC" and
    // "IDAT" and is told as a checksum fault. The broad "chunk" comes last for the same reason.
    // "ends early" is the message our own read callbacks give.
    for (const auto& meaning : MEANINGS) {
        if (message.find(meaning.contains) != std::string_view::npos) {
            return meaning.says;
        }
    }
    // The rest are the compressed pixels' own faults (a bad filter type, a
    // distance too far back, ...).
    return "its pixel data is damaged";
}

// libpng needs an error handler that does not return. The error pointer is the name that
// ReadStruct was given.
[[noreturn]] void onError(png_structp ptr, png_const_charp message) {
    auto* path = static_cast<const std::string*>(png_get_error_ptr(ptr));
    throw Error(*path + ": damaged PNG data: " + whatIsWrong(message));
}

void readFromFile(png_structp ptr, png_bytep out, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(ptr));
    // libpng has no way to be told of a short read, so one must end in an error. A failed read
    // gives the system's reason; a plain end of file goes through png_error and onError.
    if (std::fread(out, 1, length, file) != length) {
        if (std::ferror(file)) {
            auto* path = static_cast<const std::string*>(png_get_error_ptr(ptr));
            throw Error(*path + ": " + std::strerror(errno));
        }
        png_error(ptr, "ends early");
    }
}

// Given so that libpng does not print its warnings to stderr.
void onWarning(png_structp, png_const_charp) {}

// The rest of the image, rows of stride bytes from pixels on, a row at a
// time in each pass (no table of a pointer per row: a picture 1 pixel wide
// may have 2^26 rows). passes is what png_set_interlace_handling gave.
void readRows(png_structp ptr, uint8_t* pixels, size_t stride, uint32_t height, int passes) {
    // An interlaced picture takes 7 passes, any other 1. Each pass goes over every row and fills
    // in only its own pixels, so all passes must be given the same buffer.
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            png_read_row(ptr, pixels + static_cast<size_t>(y) * stride, nullptr);
        }
    }
    // Reads on to the end chunk, so a file cut off after its last row is still refused.
    png_read_end(ptr, nullptr);
}

// A palette image: its palette with alpha per entry, one index per pixel,
// and the colours those give.
void readIndexed(png_structp ptr, png_infop info, int bitDepth, const std::string& name,
                 Image& image) {
    image.indexed = true;
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(ptr, info, &entries, &count);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    if (png_get_valid(ptr, info, PNG_INFO_tRNS)) {
        png_get_tRNS(ptr, info, &alphas, &alphaCount, &unused);
    }
    // The transparency chunk may be shorter than the palette, and the entries it leaves out are
    // opaque: with 4 colours and 2 alphas, entries 2 and 3 get 255.
    for (int i = 0; i < count; ++i) {
        uint8_t alpha = i < alphaCount ? alphas[i] : 255;
        image.palette.push_back({entries[i].red, entries[i].green, entries[i].blue, alpha});
    }
    // Spreads indices of 1, 2 or 4 bits to a byte each without scaling them, so that index 3 stays
    // 3. The buffer below has one byte a pixel and relies on it.
    if (bitDepth < 8) {
        png_set_packing(ptr);
    }
    // Must come before png_read_update_info, which settles the row layout from what has been asked
    // for so far.
    const int passes = png_set_interlace_handling(ptr);
    png_read_update_info(ptr, info);
    image.indices.resize(static_cast<size_t>(image.width) * image.height);
    readRows(ptr, image.indices.data(), image.width, image.height, passes);
    // Every pixel through all 256 entries, those past the palette's end
    // black, and the colours used noted: no test a pixel.
    std::array<std::array<uint8_t, 4>, 256> colours{};
    const size_t known = std::min(image.palette.size(), colours.size());  // at most 256 in a PNG
    std::copy_n(image.palette.begin(), known, colours.begin());
    std::array<uint8_t, 256> used{};
    image.rgba.resize(image.indices.size() * 4);
    uint8_t* rgba = image.rgba.data();
    for (const uint8_t index : image.indices) {
        used[index] = 1;
        std::memcpy(rgba, colours[index].data(), 4);
        rgba += 4;
    }
    // The search starts at the first index without a colour: with 3 colours, at 3. With 256 it
    // starts at the end and finds nothing.
    const auto past = std::find(used.begin() + static_cast<ptrdiff_t>(known), used.end(), 1);
    if (past != used.end()) {
        // A PNG may not do this; what such a pixel shows is nowhere said.
        const auto i = static_cast<size_t>(
            std::find_if(image.indices.begin(), image.indices.end(),
                         [&](uint8_t index) { return index >= image.palette.size(); }) -
            image.indices.begin());
        // The second scan, made only on failure, finds the first such pixel in row order. In a
        // picture 10 wide, i = 25 is the pixel at (5, 2).
        throw Error(name + ": the pixel at (" + std::to_string(i % image.width) + ", " +
                    std::to_string(i / image.width) + ") has colour " +
                    std::to_string(image.indices[i]) + ", past the " +
                    std::to_string(image.palette.size()) + " colours of its palette");
    }
}

// Any other image, turned into 8-bit RGBA by the library.
void readAsRgba(png_structp ptr, png_infop info, int colourType, int bitDepth, Image& image) {
    if (bitDepth == 16) {
        // Keeps the high byte of each sample and drops the low one: 0x12FF becomes 0x12.
        png_set_strip_16(ptr);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(ptr);
        if (bitDepth < 8) {
            // Unlike the packing used for indices, this scales: a 2-bit grey of 2 becomes 170, as
            // 3 must become 255.
            png_set_expand_gray_1_2_4_to_8(ptr);
        }
    }
    if (png_get_valid(ptr, info, PNG_INFO_tRNS)) {
        // Here the transparency chunk names one colour, and pixels of just that colour become
        // fully transparent.
        png_set_tRNS_to_alpha(ptr);
    }
    // Adds an opaque alpha byte only where the pixels have no alpha by now. Every kind of picture
    // thus comes to 4 bytes a pixel, which the buffer and stride below count on.
    png_set_filler(ptr, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(ptr);
    png_read_update_info(ptr, info);
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    readRows(ptr, image.rgba.data(), static_cast<size_t>(image.width) * 4, image.height, passes);
}

}  // namespace

namespace {

// The read position never passes the end: it starts at 8, after the length was tested, and moves
// only by lengths that fit.
struct MemorySource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

void readFromMemory(png_structp ptr, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(ptr));
    // Compared with what is left rather than by adding to the position, so a huge length cannot
    // wrap around.
    if (length > source->bytes.size() - source->at)
        png_error(ptr, "ends early");
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

// Everything after the signature, from whatever source ptr reads.
Image decodeFrom(png_structp ptr, png_infop info, const std::string& name, const SizeCheck& check) {
    // Both callers have taken the 8 signature bytes already; without this libpng would look for
    // them in the header chunk.
    png_set_sig_bytes(ptr, 8);
    // Reads up to the first pixel data, so size, colour type, palette and transparency are known
    // from here on. A width or height of zero is refused by libpng in this call.
    png_read_info(ptr, info);

    Image image;
    image.width = png_get_image_width(ptr, info);
    image.height = png_get_image_height(ptr, info);
    // Before a row is decoded: a header of a few bytes can ask for gigabytes.
    if (check)
        check(image.width, image.height);
    // Tested after the caller's check, so an error thrown by that one is the one the user sees.
    if (static_cast<uint64_t>(image.width) * image.height > MAX_PIXELS) {
        throw Error(name + ": the picture is " + std::to_string(image.width) + " x " +
                    std::to_string(image.height) + ", more than the " + std::to_string(MAX_PIXELS) +
                    " pixels folio-pack reads");
    }
    int colourType = png_get_color_type(ptr, info);
    int bitDepth = png_get_bit_depth(ptr, info);

    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        readIndexed(ptr, info, bitDepth, name, image);
    } else {
        readAsRgba(ptr, info, colourType, bitDepth, image);
    }
    return image;
}

// Owns libpng's read state and frees it on every way out, exceptions included. It keeps the
// pointer to the name, not a copy, so the string must outlive it.
struct ReadStruct {
    png_structp ptr;
    png_infop info;
    explicit ReadStruct(const std::string* name) {
        // libpng takes a plain void pointer, hence the cast; the callbacks read the name back as
        // const.
        ptr = png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<std::string*>(name), onError,
                                     onWarning);
        if (!ptr)
            throw Error(*name + ": out of memory");
        info = png_create_info_struct(ptr);
        // Sizes are ours to limit (MAX_PIXELS, the caller's check), not the
        // library's default million rows.
        png_set_user_limits(ptr, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    }
    ~ReadStruct() { png_destroy_read_struct(&ptr, &info, nullptr); }
};

}  // namespace

Image read(const std::string& path, const SizeCheck& check) {
    File file = openForReading(path);
    unsigned char signature[8];
    // A file of fewer than 8 bytes, an empty one too, fails here as not a PNG.
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        throw Error(path + ": not a PNG file");
    }
    ReadStruct png(&path);
    png_set_read_fn(png.ptr, file.get(), readFromFile);
    return decodeFrom(png.ptr, png.info, path, check);
}

Image decode(std::span<const uint8_t> bytes, const std::string& name, const SizeCheck& check) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        throw Error(name + ": not a PNG file");
    }
    ReadStruct png(&name);
    // Starts past the signature tested above. libpng holds this object's address, so it must live
    // until decodeFrom returns.
    MemorySource source{bytes, 8};
    png_set_read_fn(png.ptr, &source, readFromMemory);
    return decodeFrom(png.ptr, png.info, name, check);
}

namespace {

// Serves libpng both as error pointer, for the name, and as output pointer, for the bytes.
struct Encoded {
    const std::string* name;
    std::vector<uint8_t> bytes;
};

[[noreturn]] void onEncodeError(png_structp ptr, png_const_charp message) {
    auto* encoded = static_cast<Encoded*>(png_get_error_ptr(ptr));
    throw Error(*encoded->name + ": cannot make a PNG of it: " + whatIsWrong(message));
}

void appendBytes(png_structp ptr, png_bytep data, png_size_t length) {
    auto* encoded = static_cast<Encoded*>(png_get_io_ptr(ptr));
    encoded->bytes.insert(encoded->bytes.end(), data, data + length);
}

// Nothing to flush in memory, but it must be given: for a null one libpng falls back on its own,
// which takes the output pointer for a FILE.
void noFlush(png_structp) {}

constexpr int FAST_LEVEL = 1;  // Z_BEST_SPEED

// Trusts its callers for the sizes: pixels must hold height rows of rowBytes each, with no
// padding. The palette is null except for indexed pictures.
std::vector<uint8_t> encode(const std::string& name, uint32_t width, uint32_t height,
                            int colourType, const uint8_t* pixels, size_t rowBytes,
                            const std::vector<Rgb>* palette, Compression compression) {
    Encoded encoded{&name, {}};
    png_structp ptr =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoded, onEncodeError, onWarning);
    png_infop info = png_create_info_struct(ptr);
    // Frees the write state on return and also when onEncodeError throws out of any call below.
    struct Guard {
        png_structp* p;
        png_infop* i;
        ~Guard() { png_destroy_write_struct(p, i); }
    } guard{&ptr, &info};

    png_set_write_fn(ptr, &encoded, appendBytes, noFlush);
    // Room for the pixels as they stand, about the most a PNG of them takes:
    // the file then grows in place rather than by copies, and room it does
    // not use is never touched.
    const size_t raw = height * (rowBytes + 1);
    encoded.bytes.reserve(raw + raw / 256 + 4096);
    if (compression == Compression::fast) {
        // zlib's fastest level, and one filter instead of trying all five on
        // every row: none for palette indices, which filters do not help.
        png_set_compression_level(ptr, FAST_LEVEL);
        png_set_filter(ptr, PNG_FILTER_TYPE_BASE,
                       colourType == PNG_COLOR_TYPE_PALETTE ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    }
    // Always 8 bits a sample, so even a picture of two colours is passed as one byte per index.
    png_set_IHDR(ptr, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    if (palette != nullptr) {
        for (const Rgb& c : *palette) {
            entries.push_back(png_color{c.red, c.green, c.blue});
        }
        png_set_PLTE(ptr, info, entries.data(), static_cast<int>(entries.size()));
    }
    png_write_info(ptr, info);
    for (uint32_t y = 0; y < height; ++y) {
        png_write_row(ptr, pixels + static_cast<size_t>(y) * rowBytes);
    }
    png_write_end(ptr, nullptr);
    // The move is written out because bytes is a member of a local, which a return would otherwise
    // copy.
    return std::move(encoded.bytes);
}

}  // namespace

void writeEncoded(const std::string& path, const std::vector<uint8_t>& bytes,
                  const std::vector<std::string>& inputs, Compression compression) {
    try {
        // The name is checked before the file is written, but the bytes have been made by then.
        output::checkFormatName(path, "PNG");
        output::Options options{inputs};
        // Only the fast setting gives up durability; compression has no other effect here.
        options.durable = compression != Compression::fast;
        output::writeFile(path, bytes, options);
    } catch (const output::Error& error) {
        throw Error(error.what());
    }
}

std::vector<uint8_t> encodeRgb(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               const std::string& name, Compression compression) {
    // The only guard on the buffer, since encode gets a bare pointer. Width is widened first so
    // that the product is not cut to 32 bits.
    if (rgb.size() != static_cast<size_t>(width) * height * 3) {
        throw Error(name + ": picture size does not match its pixels");
    }
    return encode(name, width, height, PNG_COLOR_TYPE_RGB, rgb.data(),
                  static_cast<size_t>(width) * 3, nullptr, compression);
}

std::vector<uint8_t> encodeRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
                                const std::string& name) {
    if (rgba.size() != static_cast<size_t>(width) * height * 4) {
        throw Error(name + ": picture size does not match its pixels");
    }
    return encode(name, width, height, PNG_COLOR_TYPE_RGB_ALPHA, rgba.data(),
                  static_cast<size_t>(width) * 4, nullptr, Compression::smallest);
}

std::vector<uint8_t> encodeIndexed(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& indices,
                                   const std::vector<Rgb>& palette, const std::string& name,
                                   Compression compression) {
    // An index is one byte and a PNG palette holds 1 to 256 colours, so an empty or longer palette
    // is refused here. The indices themselves are not compared with the palette's length.
    if (indices.size() != static_cast<size_t>(width) * height || palette.empty() ||
        palette.size() > 256) {
        throw Error(name + ": picture size or palette does not fit");
    }
    return encode(name, width, height, PNG_COLOR_TYPE_PALETTE, indices.data(), width, &palette,
                  compression);
}

void writeRgb(const std::string& path, uint32_t width, uint32_t height,
              const std::vector<uint8_t>& rgb, const std::vector<std::string>& inputs,
              Compression compression) {
    // The path also serves as the name in errors. Encoding ends before writeEncoded starts, so a
    // picture that cannot be encoded leaves the output path untouched.
    writeEncoded(path, encodeRgb(width, height, rgb, path, compression), inputs, compression);
}

void writeIndexed(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                  const std::vector<std::string>& inputs, Compression compression) {
    writeEncoded(path, encodeIndexed(width, height, indices, palette, path, compression), inputs,
                 compression);
}

}  // namespace png
