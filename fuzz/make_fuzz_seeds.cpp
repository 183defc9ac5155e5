// Writes the fuzzers' seeds, one subfolder per fuzzer:
//   make_fuzz_seeds FOLDER [DATA...]
//   book/      compact books (fuzz/compact_book.h): small valid ones, books
//              outside the layout, and each DATA given (the sample book)
//   png/       small pictures of each colour type, and one of full size; small
//              JPEG and WebP pictures
//   psf/       fonts: PSF2 and PSF1, plain and gzipped
//   manifest/  manifests over the pictures the manifest fuzzer provides
//              (p.png, x.png, c.png, s.png)
//   script/    input scripts
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/compact_book.h"
#include "host/script.h"
#include "tools/book/book_writer.h"
#include "tools/pack/inspect/psf_writer.h"
#include "tools/png/png_image.h"

namespace {

// Fills a page with patterns that follow from shade, so that pages given different shades differ
// in their tables and picture. An absent text (nullopt) and an empty one are kept apart, and the
// seeds hold both.
book::Page page(uint8_t shade, std::optional<std::vector<uint8_t>> text,
                std::vector<book::HotspotEntry> hotspots) {
    book::Page p;
    for (size_t i = 0; i < p.palette.size(); ++i) {
        // Keeps palette values within 0 to 63.
        p.palette[i] = static_cast<uint8_t>(i % 64);
    }
    for (size_t i = 0; i < p.shadeTables.size(); ++i) {
        p.shadeTables[i] = static_cast<uint8_t>(i + shade);
    }
    for (size_t i = 0; i < p.picture.size(); ++i) {
        // One value for each row of 640 pixels, wrapping after 255. compactBook cuts this picture
        // out again, so its pattern does not reach a seed.
        p.picture[i] = static_cast<uint8_t>(i / 640 + shade);
    }
    p.text = std::move(text);
    p.hotspots = std::move(hotspots);
    return p;
}

// Gives every hotspot the same extent, 120 by 24 from its corner. The sums must fit 16 bits: the
// largest corner used here, 32000, gives 32120.
book::HotspotEntry hotspot(int16_t kind, int16_t target, int16_t x, int16_t y, std::string label) {
    book::HotspotEntry h;
    h.kind = kind;
    h.target = target;
    h.x1 = x;
    h.y1 = y;
    h.x2 = static_cast<int16_t>(x + 120);
    h.y2 = static_cast<int16_t>(y + 24);
    h.label.assign(label.begin(), label.end());
    return h;
}

// A book with its shared images and font filled but no pages yet; the caller adds those.
book::Book resources() {
    book::Book b;
    for (size_t i = 0; i < b.buttonPieces.size(); ++i) {
        b.buttonPieces[i] = static_cast<uint8_t>(i % 4);
    }
    for (size_t i = 0; i < b.cursorImages.size(); ++i) {
        b.cursorImages[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : 15);
    }
    for (size_t i = 0; i < b.font.size(); ++i) {
        // As 37 is odd, the bytes run through all 256 values before they repeat.
        b.font[i] = static_cast<uint8_t>(i * 37);
    }
    return b;
}

// The characters alone, with no terminator added.
std::vector<uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Catches a file that did not open as well, since writing to a failed stream leaves it failed.
    // The exception ends the run in main.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void saveText(const std::string& path, const std::string& text) {
    save(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first. The value goes through uint16_t so that a negative one shifts in zeros: -1 is
// written as FF FF, 21 as 15 00.
void putInt16(std::vector<uint8_t>& bytes, size_t at, int16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

void putInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
}

// Builds two valid books, then makes the damaged ones from copies of the compact linked book, one
// kind of damage to a copy, so that whatever else a reader meets in them is still well formed.
// Nothing is saved until all of these are made; the given data files follow.
void writeBooks(const std::string& folder, const std::vector<std::string>& dataFiles) {
    book::Book bare = resources();
    bare.pages.push_back(page(0, std::nullopt, {}));

    // Four pages, numbered from 0 in link targets. Between them they hold marked, empty and long
    // texts, hotspots of several kinds, labels from none to 79 characters, and a target, 7, that
    // no page has.
    book::Book linked = resources();
    linked.pages.push_back(page(1, text("A first page.\r\nWith @marked words and more."),
                                {hotspot(0, 1, 40, 400, "Next"), hotspot(3, 2, 500, 20, "")}));
    linked.pages.push_back(page(2, text(""), {hotspot(0, 0, 40, 400, "Back")}));
    linked.pages.push_back(
        page(3, std::vector<uint8_t>(2000, 'x'),
             {hotspot(0, 0, 1, 1, std::string(79, 'L')), hotspot(0, 1, 200, 1, ""),
              hotspot(-1, 7, 0, 0, ""), hotspot(0, 2, 400, 1, "Last"), hotspot(1, 0, 10, 10, ""),
              hotspot(0, 0, 1, 200, "a"), hotspot(0, 1, 200, 200, "bb"),
              hotspot(0, 2, 400, 200, "ccc"), hotspot(2, 1, 600, 400, "")}));
    // Buttons at the screen's edges and past them, text that runs off.
    linked.pages.push_back(page(4, std::vector<uint8_t>(1999, '@'),
                                {hotspot(0, 3, 630, 470, "edge"), hotspot(0, 0, -40, -8, "out"),
                                 hotspot(0, 1, 32000, 32000, "far")}));

    // Compact first, then changed: the changes count in compact offsets.
    const std::vector<uint8_t> compactLinked = fuzz_book::compactBook(book::serialize(linked));
    // Reads entry k of the linked book's page table, low byte first. The offset is a compact one,
    // so it can index compactLinked and its copies directly.
    auto compactOffset = [&](size_t k) {
        int32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = static_cast<int32_t>(
                static_cast<uint32_t>(value) << 8 |
                compactLinked[PAGE_OFFSETS_OFFSET + 4 * k + static_cast<size_t>(i)]);
        }
        return value;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> books = {
        {"bare", fuzz_book::compactBook(book::serialize(bare))}, {"linked", compactLinked}};

    // Outside the layout, as the viewer's hostile-data tests have them.
    for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{21}, int16_t{30000}}) {
        std::vector<uint8_t> b = compactLinked;
        // Changes the count alone; the book still holds four pages, so 0 and -1 say too few and
        // the others too many.
        putInt16(b, PAGE_COUNT_OFFSET, count);
        books.push_back({"page-count-" + std::to_string(count), b});
    }
    {
        std::vector<uint8_t> b = compactLinked;
        // Page 1 starts before the file and page 2 far past its end, while pages 0 and 3 stay
        // good. ExpandedBook leaves both values as they are: it skips negative offsets, and adding
        // a picture to 0x7FFFFFF0 would not fit an int32_t.
        putInt32(b, PAGE_OFFSETS_OFFSET + 4, -5);
        putInt32(b, PAGE_OFFSETS_OFFSET + 8, 0x7FFFFFF0);
        books.push_back({"offsets-outside", b});
    }
    {
        std::vector<uint8_t> b = compactLinked;
        // Page 1's own block stays in the bytes with no entry leading to it; on loading, the two
        // pages get one picture.
        putInt32(b, PAGE_OFFSETS_OFFSET + 4, compactOffset(0));  // two pages, one block
        books.push_back({"shared-block", b});
    }
    // TEXT_LENGTH_POSITION counts from the start of a full block, picture included. In a compact
    // block the picture is gone, so its size comes off.
    const auto textLength =
        static_cast<size_t>(compactOffset(0) + TEXT_LENGTH_POSITION - PICTURE_SIZE);
    {
        std::vector<uint8_t> b = compactLinked;
        // Page 0's text is 43 characters long; only the length stored for it grows.
        putInt16(b, textLength, 2400);
        books.push_back({"text-too-long", b});
    }
    // The first length bytes of the linked book; length must not exceed its size.
    auto cut = [&](size_t length) {
        return std::vector<uint8_t>(compactLinked.begin(),
                                    compactLinked.begin() + static_cast<std::ptrdiff_t>(length));
    };
    books.push_back({"ends-in-head", cut(3000)});
    // One whole table entry and half of the next, while the count still says four.
    books.push_back({"ends-in-table", cut(PAGE_OFFSETS_OFFSET + 6)});
    books.push_back({"ends-in-text", cut(textLength + 300)});

    for (const auto& [name, bytes] : books) {
        save(folder + "/" + name, bytes);
    }
    // Numbered rather than named after the source, so that two data files of the same name in
    // different folders do not overwrite each other.
    for (size_t i = 0; i < dataFiles.size(); ++i) {
        save(folder + "/given-" + std::to_string(i), fuzz_book::compactBook(load(dataFiles[i])));
    }
}

void writePictures(const std::string& folder) {
    // Four by three pixels of three bytes, 36 in all. The same pixels serve the PNG, JPEG and WebP
    // seeds below.
    std::vector<uint8_t> rgb(4 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 29);
    }
    save(folder + "/rgb-4x3.png", png::encodeRgb(4, 3, rgb, "seed"));
    std::vector<uint8_t> indices(8 * 8);
    std::vector<png::Rgb> palette;
    for (int c = 0; c < 16; ++c) {
        // Sixteen steps of 16 keep both channels in range: red runs from 0 to 240, green from 255
        // down to 15.
        palette.push_back({static_cast<uint8_t>(c * 16), static_cast<uint8_t>(255 - c * 16), 128});
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        // Stays below the palette's 16 entries. With rows of 8, even rows hold 0 to 7 and odd ones
        // 8 to 15.
        indices[i] = static_cast<uint8_t>(i % 16);
    }
    save(folder + "/indexed-8x8.png", png::encodeIndexed(8, 8, indices, palette, "seed"));
    std::vector<uint8_t> full(PICTURE_SIZE);
    std::vector<png::Rgb> all;
    for (int c = 0; c < 256; ++c) {
        all.push_back(
            {static_cast<uint8_t>(c), static_cast<uint8_t>(c * 3), static_cast<uint8_t>(c * 7)});
    }
    for (size_t i = 0; i < full.size(); ++i) {
        // A grid of 16 by 16 tiles, each 40 by 30 pixels, so that every palette index is used. The
        // last pixel, at 639, 479, is in column 15 and row 15: 15 + 15 * 16 = 255.
        full[i] = static_cast<uint8_t>(i % SCREEN_WIDTH / 40 + i / SCREEN_WIDTH / 30 * 16);
    }
    save(folder + "/indexed-full.png",
         png::encodeIndexed(SCREEN_WIDTH, SCREEN_HEIGHT, full, all, "seed"));

    // The same small picture as JPEG (progressive too) and WebP: the fuzzer
    // reads every format the build reads.
    tjhandle handle = tjInitCompress();
    for (int flags : {0, TJFLAG_PROGRESSIVE}) {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // With a null buffer and no flag against it, the library allocates the output itself,
        // which is why tjFree has to release it. The 0 after the width stands for rows without
        // padding.
        if (tjCompress2(handle, rgb.data(), 4, 0, 3, TJPF_RGB, &jpeg, &size, TJSAMP_420, 80,
                        flags) == 0) {
            save(folder + (flags == 0 ? "/rgb-4x3.jpg" : "/rgb-4x3-progressive.jpg"),
                 std::vector<uint8_t>(jpeg, jpeg + size));
        }
        tjFree(jpeg);
    }
    tjDestroy(handle);
    uint8_t* webp = nullptr;
    // The fourth argument is the row stride, 12 bytes here. The library allocates the output,
    // which WebPFree gives back once it is saved.
    size_t size = WebPEncodeRGB(rgb.data(), 4, 3, 4 * 3, 80, &webp);
    save(folder + "/rgb-4x3.webp", std::vector<uint8_t>(webp, webp + size));
    WebPFree(webp);
}

std::vector<uint8_t> gzipped(const std::vector<uint8_t>& bytes) {
    // compressBound allows for a zlib wrapper; the 32 bytes more leave room for gzip's longer
    // header and trailer. The buffer must hold everything, as deflate is called just once.
    uLongf size = compressBound(static_cast<uLong>(bytes.size())) + 32;
    std::vector<uint8_t> out(size);
    z_stream stream{};
    // 15 is the largest window, and adding 16 asks zlib for a gzip wrapper in place of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Trims the buffer to what was written, and has to read total_out while the stream is still in
    // use.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void writeFonts(const std::string& folder) {
    book::Book b = resources();
    std::array<char32_t, GLYPH_COUNT> characters{};
    for (size_t g = 0; g < characters.size(); ++g) {
        // ASCII glyphs stand for themselves, the rest for distinct characters beyond it: glyph 128
        // for U+2580, glyph 255 for U+25FF.
        characters[g] = g < 128 ? static_cast<char32_t>(g) : static_cast<char32_t>(0x2500 + g);
    }
    const std::string psf2 = folder + "/font.psf";
    inspect::writePsf2(psf2, b.font, characters);
    // Read back from disk, because writePsf2 writes a file itself; the gzipped seed then unpacks
    // to exactly the plain one.
    const std::vector<uint8_t> bytes = load(psf2);
    save(folder + "/font.psf.gz", gzipped(bytes));
    // PSF1: magic, mode 0 (256 glyphs, no table), 16 bytes a glyph.
    std::vector<uint8_t> psf1 = {0x36, 0x04, 0x00, 16};
    // The glyphs follow the four header bytes directly, so the font has to hold 16 bytes for each
    // of the 256 glyphs the header announces.
    psf1.insert(psf1.end(), b.font.begin(), b.font.end());
    save(folder + "/font1.psf", psf1);
}

void writeManifests(const std::string& folder) {
    // Two pages that link to each other, by buttons and by an area. The raw string lets the TOML
    // keep its own quotes, the tripled ones around the text among them.
    saveText(folder + "/two-pages.toml", R"([book]
[[page]]
id = "one"
picture = "p.png"
text = """
  @Marked words and plain ones,
  over two lines.
"""
  [[page.button]]
  label = "Next"
  at = [40, 416]
  to = "two"
  [[page.area]]
  rect = [500, 10, 630, 60]
  to = "two"
[[page]]
id = "two"
picture = "p.png"
  [[page.button]]
  label = "Back"
  at = [0, 464]
  to = "one"
)");
    // The exact form, with pointer images and shade tables given as pictures, and one page whose
    // single area covers the whole screen and leads back to the page itself.
    saveText(folder + "/exact.toml", R"([book]
exact = true
cursor = "c.png"
hand = "c.png"
[[page]]
id = "only"
picture = "x.png"
shade_tables = "s.png"
  [[page.area]]
  rect = [0, 0, 639, 479]
  to = "only"
  kind = 3
)");
}

void writeScripts(const std::string& folder) {
    // Line ends are mixed, with one CRLF among the LFs. A # stands both inside a name and after a
    // space, and one name has a space in it, unquoted.
    saveText(folder + "/every-command.script",
             "# every command\nwait 3\nmove 320 -5   # clamped\npress\nrelease\r\nkey\nkey a\n"
             "key Enter\nsnapshot shots/a#b.png\nsnapshot shots/page one.png # two words\n");
    // Names in quotes as a recording writes them, with every escape.
    saveText(folder + "/quoted-names.script",
             "snapshot \"shots/ tab\\there\\r\\n\\\\ \\\"q\\\" \\x23\\x4a\\x4B.png \"\n"
             "snapshot \"shots/plain.png\" # a comment\n");
    // Each ends the script with its error: the reader stops at the first.
    const struct {
        const char* name;
        // A std::string rather than a literal, since the long line is put together at run time:
        // "move " and MAX_SCRIPT_LINE_BYTES digits, five bytes over that limit. In escape-at-end
        // the backslash takes the closing quote, so the name is left open.
        std::string text;
    } refused[] = {
        {"quote-inside", "snapshot \"shots/a\"b.png\"\n"},
        {"unknown-escape", "snapshot \"shots/a\\q.png\"\n"},
        {"escape-at-end", "snapshot \"shots/a\\\"\n"},
        {"short-hex", "snapshot \"shots/a\\x4\"\n"},
        {"not-hex", "snapshot \"shots/a\\xg1.png\"\n"},
        {"nul-hex", "snapshot \"shots/a\\x00.png\"\n"},
        {"two-keys", "key a b\n"},
        {"long-line", "wait 1\nmove " + std::string(host::MAX_SCRIPT_LINE_BYTES, '1') + "\n"},
    };
    for (const auto& r : refused) {
        saveText(folder + "/" + r.name + ".script", r.text);
    }
}

}  // namespace

// Returns 0 when all seeds are written, 1 when something failed and 2 when no folder was given.
// Files saved before a failure stay where they are.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER [DATA...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        for (const char* kind : {"book", "png", "psf", "manifest", "script"}) {
            // Makes missing parent folders too and accepts ones that exist, so a second run writes
            // over the seeds of the first.
            std::filesystem::create_directories(folder + "/" + kind);
        }
        // With no data files argv + 2 equals argv + argc, which gives an empty list.
        writeBooks(folder + "/book", std::vector<std::string>(argv + 2, argv + argc));
        writePictures(folder + "/png");
        writeFonts(folder + "/psf");
        writeManifests(folder + "/manifest");
        writeScripts(folder + "/script");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
