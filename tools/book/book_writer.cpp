/*
 * Turns a Book into the bytes of its data file, and writes or stamps that file with a fixed
 * modification time. serialize validates first, then computes each page's offset and the total
 * size, and finally fills a buffer of exactly that size from front to back. The size arithmetic
 * and the output code describe the same layout separately, so a change to one needs the same
 * change in the other. Failures detected here, and those reported by the output library, reach the
 * caller as WriteError.
 */
#include "tools/book/book_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "tools/output/output_file.h"

namespace book {

namespace {

// These stand for what putPage writes: a 16-bit hotspot count and a single byte before each button
// label.
constexpr int32_t HOTSPOT_COUNT_SIZE = 2;
constexpr int32_t LABEL_LENGTH_SIZE = 1;

std::string pageName(size_t index) {
    return "page " + std::to_string(index);
}

// Everything the layout cannot hold, named so that the author can find it.
void validate(const Book& book) {
    if (book.pages.empty()) {
        throw WriteError("a book needs at least one page");
    }
    // The limits are checked before any output because the counts and lengths are later narrowed
    // to 16 or 8 bits.
    if (book.pages.size() > static_cast<size_t>(MAX_PAGES)) {
        throw WriteError("a book holds at most " + std::to_string(MAX_PAGES) + " pages, not " +
                         std::to_string(book.pages.size()));
    }
    for (size_t p = 0; p < book.pages.size(); ++p) {
        const Page& page = book.pages[p];
        if (page.picture.size() != static_cast<size_t>(PICTURE_SIZE)) {
            throw WriteError(pageName(p) + ": the picture has " +
                             std::to_string(page.picture.size()) + " pixels, not " +
                             std::to_string(PICTURE_SIZE) + " (640 x 480)");
        }
        // An absent text passes, and so does an empty one.
        if (page.text && page.text->size() > static_cast<size_t>(MAX_TEXT)) {
            throw WriteError(pageName(p) + ": the text has " + std::to_string(page.text->size()) +
                             " bytes, more than " + std::to_string(MAX_TEXT));
        }
        if (page.hotspots.size() > static_cast<size_t>(MAX_HOTSPOTS)) {
            throw WriteError(pageName(p) + ": " + std::to_string(page.hotspots.size()) +
                             " hotspots, more than " + std::to_string(MAX_HOTSPOTS));
        }
        for (size_t h = 0; h < page.hotspots.size(); ++h) {
            const HotspotEntry& entry = page.hotspots[h];
            // Labels of other kinds are never written, so their length does not matter.
            if (entry.kind == BUTTON_KIND && entry.label.size() > static_cast<size_t>(MAX_LABEL)) {
                throw WriteError(pageName(p) + ", hotspot " + std::to_string(h) +
                                 ": the label has " + std::to_string(entry.label.size()) +
                                 " bytes, more than " + std::to_string(MAX_LABEL));
            }
        }
    }
}

// The offset table, 4 bytes per page, ends the head: three pages add 12 bytes.
int32_t headSize(const Book& book) {
    return PAGE_OFFSETS_OFFSET + 4 * static_cast<int32_t>(book.pages.size());
}

// Must match putPage byte for byte. TEXT_POSITION covers everything ahead of the text bytes,
// including the text's length field. A text of 10 bytes and one button with a 5-byte label give
// TEXT_POSITION + 10 + 2 + HOTSPOT_FIELDS_SIZE + 1 + 5.
int32_t blockSize(const Page& page) {
    int32_t size = TEXT_POSITION + (page.text ? static_cast<int32_t>(page.text->size()) : 0) +
                   HOTSPOT_COUNT_SIZE;
    for (const HotspotEntry& entry : page.hotspots) {
        size += HOTSPOT_FIELDS_SIZE;
        if (entry.kind == BUTTON_KIND) {
            size += LABEL_LENGTH_SIZE + static_cast<int32_t>(entry.label.size());
        }
    }
    return size;
}

// Offsets count from the start of the file. With a head of H bytes and blocks of 100 and 120
// bytes, the result is H and H + 100.
std::vector<int32_t> offsetsOf(const Book& book) {
    std::vector<int32_t> offsets;
    int32_t offset = headSize(book);
    for (const Page& page : book.pages) {
        offsets.push_back(offset);
        offset += blockSize(page);
    }
    return offsets;
}

// Fills a buffer already of the file's size, front to back.
class Output {
  public:
    explicit Output(size_t size) : bytes_(size) {}

    void put(const uint8_t* data, size_t count) {
        // Comparing with the room left, instead of adding count to at_, avoids overflow. It fires
        // when blockSize and putPage disagree and the output runs long.
        if (count > bytes_.size() - at_) {
            throw WriteError("internal error: the book outgrew its computed size");
        }
        std::copy_n(data, count, bytes_.data() + at_);
        at_ += count;
    }
    template <typename Bytes>
    void put(const Bytes& data) {
        put(data.data(), data.size());
    }
    // Writes the low byte first whatever the host's order: 0x0102 becomes 02 01. Going through the
    // unsigned type keeps the bit pattern of negative values, so -1 becomes ff ff.
    void put16(int16_t value) {
        uint16_t bits = static_cast<uint16_t>(value);
        uint8_t le[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
        put(le, 2);
    }
    void put32(int32_t value) {
        uint32_t bits = static_cast<uint32_t>(value);
        uint8_t le[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                         static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        put(le, 4);
    }
    // Only moves the position, since the vector starts out filled with zeros.
    void putZeros(size_t count) { at_ += count; }
    // XORs each byte with the key, so the length is unchanged and blockSize can count the plain
    // bytes. Applying the same key again restores them.
    template <typename Bytes>
    void putScrambled(const Bytes& data, uint8_t key) {
        for (uint8_t b : data) {
            uint8_t scrambled = static_cast<uint8_t>(b ^ key);
            put(&scrambled, 1);
        }
    }
    // Moves the buffer out, so the object is finished after this call.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
    size_t at_ = 0;
};

void putPage(Output& out, const Page& page) {
    out.put(page.palette);
    out.put(page.shadeTables);
    out.put(page.picture);
    // An absent text leaves just the NO_TEXT marker, while an empty one writes a length of 0.
    // Neither is followed by text bytes.
    if (page.text) {
        out.put16(static_cast<int16_t>(page.text->size()));
        out.putScrambled(*page.text, textKey);
    } else {
        out.put16(NO_TEXT);
    }
    out.put16(static_cast<int16_t>(page.hotspots.size()));
    for (const HotspotEntry& entry : page.hotspots) {
        out.put16(entry.kind);
        out.put16(entry.target);
        out.put16(entry.x1);
        out.put16(entry.y1);
        out.put16(entry.x2);
        out.put16(entry.y2);
        // The same condition as in blockSize; if the two differed, the offsets of all later pages
        // would be wrong.
        if (entry.kind == BUTTON_KIND) {
            uint8_t length = static_cast<uint8_t>(entry.label.size());
            out.put(&length, 1);
            out.putScrambled(entry.label, labelKey);
        }
    }
}

// Reads errno, so it has to be called before another library call can change it.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The last-write time only; the access time is left alone.
struct StampTimes {
    // utimensat takes the access time first and the modification time second; the latter is
    // expectedDataTime in whole seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {expectedDataTime, 0}};
};

}  // namespace

std::vector<uint8_t> serialize(const Book& book) {
    validate(book);
    std::vector<int32_t> offsets = offsetsOf(book);
    // Equals headSize plus all blocks, summed in size_t.
    size_t total = static_cast<size_t>(PAGE_OFFSETS_OFFSET) + 4 * book.pages.size();
    for (const Page& page : book.pages) {
        total += static_cast<size_t>(blockSize(page));
    }
    Output out(total);
    out.putZeros(HEAD_UNUSED_SIZE);
    out.put(book.buttonPieces);
    out.put(book.cursorImages);
    out.put(book.font);
    out.put16(static_cast<int16_t>(book.pages.size()));
    // The table comes directly before the first page, which is why the first offset equals
    // headSize.
    for (int32_t offset : offsets) {
        out.put32(offset);
    }
    for (const Page& page : book.pages) {
        putPage(out, page);
    }
    return out.take();
}

// Gives the same offsets that serialize stores, without building the bytes, and rejects the same
// books.
std::vector<int32_t> pageOffsets(const Book& book) {
    validate(book);
    return offsetsOf(book);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes,
               const std::vector<std::string>& inputs) {
    // Stamped before it takes its name, so the book never appears without its time.
    StampTimes stamp;
    try {
        output::writeFile(path, bytes, {inputs, stamp.times});
    } catch (const output::Error& error) {
        throw WriteError(error.what());
    }
}

void stamp(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        throw WriteError(errno == ENOENT ? path + ": no such file"
                                         : systemError("cannot stamp", path));
    }
    // stat follows symbolic links, so a link to a regular file is accepted. The flag 0 passed to
    // utimensat follows them as well, and the file checked is the one stamped.
    if (!S_ISREG(status.st_mode)) {
        throw WriteError(path + ": " +
                         (S_ISDIR(status.st_mode) ? "a folder" : "not a regular file") +
                         ", not a book file");
    }
    if (utimensat(AT_FDCWD, path.c_str(), StampTimes{}.times, 0) != 0) {
        throw WriteError(systemError("cannot stamp", path));
    }
}

}  // namespace book
