/*
 * Decodes the bytes of a book into the page model and collects a finding for what breaks the
 * layout, going on after damage where it can. readBook has readHead take the fixed head and the
 * page table, then readPage follow each offset, then checkValues look at palettes and targets once
 * the page count is known. They take their bytes through Reader, which gives zeros outside the
 * file, so a cut file still yields whole pages. notABook judges the result afterwards, and
 * readBookFile turns its refusal into an exception.
 */
#include "tools/pack/inspect/book_reader.h"
#include "tools/pack/counted.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

#include "content/layout.h"
#include "tools/input/input_file.h"

namespace inspect {
namespace {

// Reads little-endian values from a position on, as far as the file goes;
// what lies past its end reads as 0 and is remembered.
class Reader {
  public:
    Reader(std::span<const uint8_t> bytes, int64_t position) : bytes_(bytes), position_(position) {}

    int64_t position() const { return position_; }

    // As count calls of byte() would, in one copy: 0 for what lies outside.
    void copy(uint8_t* out, int64_t count) {
        // A count of 0 or less takes nothing and leaves the position where it was.
        if (count <= 0) {
            return;  // out may be the data() of an empty vector
        }
        const Span span = take(count);
        // The three parts add up to count, so each byte of out is set. In a file of 10 bytes, 4
        // bytes from position 8 are 2 held ones and then 2 zeros.
        std::memset(out, 0, span.before);
        if (!span.held.empty()) {
            std::memcpy(out + span.before, span.held.data(), span.held.size());
        }
        std::memset(out + span.before + span.held.size(), 0, span.after);
    }
    // The same into out, made count long: memory it lacks is taken without
    // first being cleared, each byte then written once.
    void copy(std::vector<uint8_t>& out, int64_t count) {
        // A negative count is treated as 0, which leaves out empty.
        const Span span = take(std::max<int64_t>(count, 0));
        out.clear();
        // Room for all three parts is taken at once, so the steps below never move the memory
        // again.
        out.reserve(span.before + span.held.size() + span.after);
        out.resize(span.before);
        out.insert(out.end(), span.held.begin(), span.held.end());
        out.resize(out.size() + span.after);
    }
    uint8_t byte() {
        // The position moves on even outside the file, so position() still tells where the layout
        // puts the next field.
        int64_t at = position_++;
        if (at < 0 || at >= static_cast<int64_t>(bytes_.size())) {
            if (firstMissing_ < 0) {
                firstMissing_ = at;
            }
            return 0;
        }
        return bytes_[static_cast<size_t>(at)];
    }
    int16_t int16() {
        // The two bytes are taken in separate statements, as the order of calls within one
        // expression is not fixed. Bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give -1.
        uint8_t low = byte();
        uint8_t high = byte();
        return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // Widened to unsigned before the shift: a top byte of 0x80 or more would not fit a
            // signed int when moved up by 24 bits.
            value |= static_cast<uint32_t>(byte()) << (8 * i);
        }
        return static_cast<int32_t>(value);
    }
    // True when every byte taken so far was in the file.
    bool complete() const { return firstMissing_ < 0; }

  private:
    // count bytes from the position on: those before the file, those it
    // holds, those past its end.
    struct Span {
        size_t before = 0;
        std::span<const uint8_t> held;
        size_t after = 0;
    };
    // Moves the position by count and splits the block at the file's edges. With 10 bytes in the
    // file, position 8 and count 4, end is 12, from is 8 and to is 10: none before, 2 held, 2
    // after.
    Span take(int64_t count) {
        const auto size = static_cast<int64_t>(bytes_.size());
        const int64_t at = position_;
        const int64_t end = at + count;
        if (count > 0 && (at < 0 || end > size) && firstMissing_ < 0) {
            // For a block that runs over the end, the first missing byte is the file's size, or
            // the block's own start if that lies further on. A later gap does not replace it.
            firstMissing_ = at < 0 ? at : std::max(at, size);
        }
        position_ = end;
        // Both bounds are kept within the block, so no part gets a negative size. Position 20 and
        // count 4 in a file of 10 bytes make from and to both 20, and all 4 bytes fall after the
        // end.
        const int64_t from = std::min(std::max<int64_t>(at, 0), end);
        const int64_t to = std::max(std::min(end, size), from);
        // from may lie past the end (a block wholly past it), where no
        // subspan may start.
        const std::span<const uint8_t> held =
            from < to ? bytes_.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from))
                      : std::span<const uint8_t>{};
        return {static_cast<size_t>(from - at), held, static_cast<size_t>(end - to)};
    }

    std::span<const uint8_t> bytes_;
    int64_t position_;
    int64_t firstMissing_ = -1;
};

// Page and hotspot -1 mark a finding as one about the head.
Finding headError(std::string code, std::string message) {
    return Finding{Severity::error, std::move(code), -1, -1, std::move(message)};
}

// A hotspot of -1 makes the finding one about the page as a whole.
Finding pageFinding(Severity severity, std::string code, int page, int hotspot,
                    std::string message) {
    return Finding{severity, std::move(code), page, hotspot, std::move(message)};
}

// A damaged block holds hundreds of values out of range: said in one finding,
// the first of them and how many more.
struct ValuesAbove {
    int first = -1;  // the index of the first, -1 for none
    int more = 0;
};

// For the values 1, 9, 2, 7 and a limit of 3, first is 1 (the index of the 9) and more is 1 (the
// 7). A value equal to the limit passes.
template <size_t N>
ValuesAbove valuesAbove(const std::array<uint8_t, N>& values, uint8_t limit) {
    ValuesAbove out;
    for (size_t i = 0; i < N; ++i) {
        if (values[i] > limit) {
            if (out.first < 0) {
                out.first = static_cast<int>(i);
            } else {
                ++out.more;
            }
        }
    }
    return out;
}

// ", and so are 481 more palette values": nothing when there are none more.
std::string andMore(int more, std::string_view what, std::string_view verbOne,
                    std::string_view verbMany) {
    if (more == 0) {
        return {};
    }
    return std::string(", and so ") + std::string(more == 1 ? verbOne : verbMany) + " " +
           pack::counted(more, std::string("more ") + std::string(what));
}

void checkPieces(const std::array<uint8_t, BUTTON_PIECES_SIZE>& pieces,
                 std::vector<Finding>& findings) {
    // Turns the flat index back into a place in the drawing. With pieces of 128 bytes, index 150
    // is piece 1 with 22 left over, so row 2, column 6.
    const ValuesAbove bad = valuesAbove(pieces, 3);
    if (bad.first < 0) {
        return;
    }
    static constexpr const char* PIECE_NAMES[] = {"left end", "right end", "middle"};
    const int piece = bad.first / BUTTON_PIECE_SIZE;
    const int row = bad.first % BUTTON_PIECE_SIZE / 8;
    const int column = bad.first % 8;
    findings.push_back(headError(
        "piece-value", std::string("button piece ") + PIECE_NAMES[piece] + ", row " +
                           std::to_string(row) + ", column " + std::to_string(column) + ": value " +
                           std::to_string(pieces[static_cast<size_t>(bad.first)]) +
                           " names no shade table (0 to 3)" +
                           andMore(bad.more, "piece value", "does", "do")));
}

// count pages, taken from spare where it has some: their pictures' memory is
// reused. readPage sets every byte of palette, shade tables and picture.
void makePages(std::vector<book::Page>& pages, size_t count, std::vector<book::Page>& spare) {
    pages.reserve(count);
    while (pages.size() < count && !spare.empty()) {
        // The page is moved, so its picture keeps its memory. Text and hotspots must be emptied
        // here: readPage appends hotspots to what it finds, and returns early for a bad offset
        // without touching either.
        book::Page& page = pages.emplace_back(std::move(spare.back()));
        spare.pop_back();
        page.text.reset();
        page.hotspots.clear();
    }
    // A fresh page's picture is left to readPage, which writes it once.
    while (pages.size() < count) {
        pages.push_back(book::Page{.picture = {}, .text = {}, .hotspots = {}});
    }
}

// Fills the head's tables, the page count and one PageRecord per page with its offset. The parts
// are read one behind the other from a single start, so the order of these reads is the layout
// itself. On return, out.pages and out.book.pages have the same length, which is 0 when the file
// is refused.
void readHead(std::span<const uint8_t> bytes, BookFile& out, std::vector<book::Page>& spare) {
    Reader reader(bytes, BUTTON_PIECES_OFFSET);
    reader.copy(out.book.buttonPieces.data(), BUTTON_PIECES_SIZE);
    reader.copy(out.book.cursorImages.data(), CURSOR_IMAGES_SIZE);
    reader.copy(out.book.font.data(), FONT_SIZE);
    out.storedPageCount = reader.int16();
    // Tested before the count is used: in a file this short the count would be made of missing
    // bytes read as 0, and a page-count finding would only repeat the damage.
    if (!reader.complete()) {
        out.findings.push_back(headError(
            "file-ends", "the file ends inside the head (" +
                             pack::counted(static_cast<int64_t>(bytes.size()), "byte") +
                             "; the page count is at " + std::to_string(PAGE_COUNT_OFFSET) + ")"));
        out.opens = false;
        return;
    }
    checkPieces(out.book.buttonPieces, out.findings);
    int count = out.storedPageCount;
    if (count < 1 || count > MAX_PAGES) {
        out.findings.push_back(headError(
            "page-count",
            "page count " + std::to_string(count) + " is outside 1 to " +
                std::to_string(MAX_PAGES) +
                (count < 1 ? "; the viewer refuses the file"
                           : "; the viewer takes the first " + std::to_string(MAX_PAGES))));
    }
    if (count < 1) {
        out.opens = false;
        return;
    }
    // A count above the limit keeps the first MAX_PAGES pages, and only their offsets are read.
    count = std::min(count, MAX_PAGES);
    out.pages.resize(static_cast<size_t>(count));
    makePages(out.book.pages, static_cast<size_t>(count), spare);
    for (PageRecord& page : out.pages) {
        // Offsets missing from the file come out as 0; their pages are still read, from the start
        // of the file.
        page.offset = reader.int32();
    }
    if (!reader.complete()) {
        out.findings.push_back(headError("file-ends", "the file ends inside the page offsets"));
    }
}

// Names the part of a page block in which the file ends; relative is the file's size counted from
// the block's start. Each test is against the start of the next part, so the order of the tests
// matters. The parts up to the text have fixed places, while the rest shift with the text: an end
// at textEnd + 1 cuts the hotspot count in half, one at textEnd + 2 falls in the entries.
const char* regionAt(int64_t relative, int64_t textEnd) {
    if (relative < SHADE_TABLES_POSITION)
        return "palette";
    if (relative < PICTURE_POSITION)
        return "shade tables";
    if (relative < TEXT_LENGTH_POSITION)
        return "picture";
    if (relative < TEXT_POSITION)
        return "text length";
    if (relative < textEnd)
        return "text";
    if (relative < textEnd + 2)
        return "hotspot count";
    return "hotspot entries";
}

// Reads one page block front to back. Where the hotspot count and each entry lie follows from the
// lengths read before them, so no read may be left out or moved. Expects a page from makePages,
// with no text and no hotspots, and a fresh record.
void readPage(std::span<const uint8_t> bytes, int k, PageRecord& record, book::Page& page,
              std::vector<Finding>& findings) {
    if (record.offset < 0) {
        // Nothing of the page is read: it stands as a fresh page does.
        page.palette.fill(0);
        page.shadeTables.fill(0);
        page.picture.assign(PICTURE_SIZE, 0);
        findings.push_back(pageFinding(
            Severity::error, "page-offset", k, -1,
            "offset " + std::to_string(record.offset) + " lies before the start of the file"));
        return;
    }
    Reader reader(bytes, record.offset);
    reader.copy(page.palette.data(), PALETTE_SIZE);
    reader.copy(page.shadeTables.data(), SHADE_TABLES_SIZE);
    reader.copy(page.picture, PICTURE_SIZE);

    record.storedTextLength = reader.int16();
    int length = record.storedTextLength;
    // No text and a text of length 0 are different: the first leaves page.text unset, the second
    // sets it to an empty vector.
    if (length == NO_TEXT) {
        page.text.reset();
    } else {
        if (length < 0 || length > MAX_TEXT) {
            findings.push_back(pageFinding(
                Severity::error, "text-length", k, -1,
                "text length " + std::to_string(length) + " is outside 0 to " +
                    std::to_string(MAX_TEXT) + " (and is not " + std::to_string(NO_TEXT) +
                    ", no text); the viewer reads " +
                    (length < 0 ? "no text" : "the first " + std::to_string(MAX_TEXT) + " bytes") +
                    " and takes what follows as the hotspot count"));
        }
        // The bytes of an overlong text beyond the limit are not skipped, unlike those of a label
        // further down: the hotspot count is read right behind the bytes taken, to match what the
        // viewer does.
        length = std::clamp(length, 0, MAX_TEXT);
        std::vector<uint8_t> text(static_cast<size_t>(length));
        reader.copy(text.data(), length);
        // Has to come before the search below, which compares with the unscrambled value. A byte
        // missing from the file was read as 0 and so comes out as textKey.
        for (uint8_t& b : text) {
            b ^= textKey;
        }
        // The text is only reported, not cut: page.text keeps the marker and what follows. With
        // the marker at byte 7 of 10, the finding counts 10 - 7 - 1 = 2 bytes not shown.
        auto marker = std::find(text.begin(), text.end(), END_OF_TEXT);
        if (marker != text.end()) {
            findings.push_back(
                pageFinding(Severity::warning, "text-end-marker", k, -1,
                            "text byte " + std::to_string(marker - text.begin()) + " is " +
                                std::to_string(END_OF_TEXT) + ", which ends the text: the " +
                                pack::counted(text.end() - marker - 1, "byte") + " after it " +
                                (text.end() - marker - 1 == 1 ? "is" : "are") + " not shown"));
        }
        page.text = std::move(text);
    }
    // Counted from the start of the block, as regionAt expects it.
    int64_t textEnd = reader.position() - record.offset;

    record.storedHotspotCount = reader.int16();
    int count = record.storedHotspotCount;
    if (count > MAX_HOTSPOTS) {
        findings.push_back(pageFinding(
            Severity::error, "hotspot-count", k, -1,
            "hotspot count " + std::to_string(count) + " is above " + std::to_string(MAX_HOTSPOTS) +
                "; the viewer reads the first " + std::to_string(MAX_HOTSPOTS)));
    } else if (count < 0) {
        findings.push_back(pageFinding(
            Severity::warning, "hotspot-count", k, -1,
            "hotspot count " + std::to_string(count) + " is below 0; the page has no hotspots"));
    }
    // A negative count becomes 0, so the loop does not run and the page ends right after the
    // count.
    count = std::clamp(count, 0, MAX_HOTSPOTS);
    for (int i = 0; i < count; ++i) {
        HotspotRecord where;
        where.position = static_cast<int32_t>(reader.position());
        book::HotspotEntry entry;
        entry.kind = reader.int16();
        entry.target = reader.int16();
        entry.x1 = reader.int16();
        entry.y1 = reader.int16();
        entry.x2 = reader.int16();
        entry.y2 = reader.int16();
        // Only a button has a label length and label bytes behind its six numbers. Reading them
        // for an area too would shift each entry that follows.
        if (entry.kind == BUTTON_KIND) {
            where.storedLabelLength = reader.byte();
            int labelLength = where.storedLabelLength;
            if (labelLength > MAX_LABEL) {
                findings.push_back(pageFinding(Severity::error, "label-length", k, i,
                                               "label length " + std::to_string(labelLength) +
                                                   " is above " + std::to_string(MAX_LABEL)));
                labelLength = MAX_LABEL;
            }
            entry.label.resize(static_cast<size_t>(labelLength));
            reader.copy(entry.label.data(), labelLength);
            // Only the bytes kept are unscrambled, with a key of the label's own; the stored
            // length is not scrambled.
            for (uint8_t& b : entry.label) {
                b ^= labelKey;
            }
            // The stored bytes past the limit still sit in the file: the next
            // entry starts behind them.
            for (int skip = labelLength; skip < where.storedLabelLength; ++skip) {
                reader.byte();
            }
        }
        // Both lists grow together, so index i means the same hotspot in the record and in the
        // page.
        record.hotspots.push_back(where);
        page.hotspots.push_back(std::move(entry));
    }
    // The position is a 64-bit number: an offset close to the largest int32_t plus the size of a
    // block would not fit the field.
    record.end = static_cast<int32_t>(std::min<int64_t>(reader.position(), INT32_MAX));
    record.complete = reader.complete();
    if (!record.complete) {
        // A block at 1200 in a file of 1000 bytes gives -200, so it starts past the end; a block
        // starting exactly at the end gives 0 and is named by its palette.
        int64_t relative = static_cast<int64_t>(bytes.size()) - record.offset;
        std::string region =
            relative < 0 ? "page block (it starts past the end)" : regionAt(relative, textEnd);
        findings.push_back(
            pageFinding(Severity::error, "file-ends", k, -1,
                        "the file ends inside the page's " + region + " (block at " +
                            std::to_string(record.offset) + ", file of " +
                            pack::counted(static_cast<int64_t>(bytes.size()), "byte") + ")"));
    }
}

void checkValues(int k, const book::Page& page, int pageCount, std::vector<Finding>& findings) {
    // Each entry has three components, so index 7 is entry 2, green. All high values of a palette
    // share one finding, while each bad target below gets its own.
    const ValuesAbove bad = valuesAbove(page.palette, 63);
    if (bad.first >= 0) {
        static constexpr const char* COMPONENTS[] = {"blue", "green", "red"};
        findings.push_back(pageFinding(
            Severity::error, "palette-value", k, -1,
            "palette entry " + std::to_string(bad.first / 3) + ": " + COMPONENTS[bad.first % 3] +
                " " + std::to_string(page.palette[static_cast<size_t>(bad.first)]) +
                " is above 63" + andMore(bad.more, "palette value", "is", "are")));
    }
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        int target = page.hotspots[i].target;
        if (target < 0 || target >= pageCount) {
            findings.push_back(pageFinding(
                Severity::error, "target", k, static_cast<int>(i),
                "target " + std::to_string(target) + " is outside 0 to " +
                    std::to_string(pageCount - 1) + "; the viewer shows page " +
                    std::to_string(effectiveTarget(page.hotspots[i].target, pageCount))));
        }
    }
}

}  // namespace

// Target -1 becomes 0, and 9 among 5 pages becomes 4. The inner max keeps the upper bound at 0 for
// a book without pages, as clamp needs bounds in order.
int effectiveTarget(int16_t target, int pageCount) {
    return std::clamp<int>(target, 0, std::max(pageCount - 1, 0));
}

BookFile readBook(std::span<const uint8_t> bytes) {
    BookFile out;
    readBook(bytes, out);
    return out;
}

// Pages the new book does not need are freed with spare on return.
void readBook(std::span<const uint8_t> bytes, BookFile& out) {
    std::vector<book::Page> spare;
    readBook(bytes, out, spare);
}

void readBook(std::span<const uint8_t> bytes, BookFile& out, std::vector<book::Page>& spare) {
    // The old pages must be moved out before out is reset, which would free their pictures. They
    // join whatever spare already holds.
    std::move(out.book.pages.begin(), out.book.pages.end(), std::back_inserter(spare));
    out = BookFile{};
    out.fileSize = static_cast<int64_t>(bytes.size());
    readHead(bytes, out, spare);
    // This is 0 when readHead refused the file, so neither loop runs and only the head's findings
    // remain.
    int pageCount = static_cast<int>(out.pages.size());
    for (int k = 0; k < pageCount; ++k) {
        readPage(bytes, k, out.pages[static_cast<size_t>(k)],
                 out.book.pages[static_cast<size_t>(k)], out.findings);
    }
    // A second pass, so findings about values come after the layout findings of all pages.
    for (int k = 0; k < pageCount; ++k) {
        checkValues(k, out.book.pages[static_cast<size_t>(k)], pageCount, out.findings);
    }
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    try {
        return input::readFile(path, MAX_BOOK_FILE_BYTES, "a book file");
    } catch (const input::Error& e) {
        // Passed on with the same message under the type callers are told to expect.
        throw std::runtime_error(e.what());
    }
}

// The tests build on each other: the size first, then the page count, then the table for that many
// pages, and only then the offsets in it. A page block that starts inside the file but runs past
// its end is not refused here; that is left to the findings.
std::optional<std::string> notABook(const BookFile& file) {
    if (file.fileSize < PAGE_OFFSETS_OFFSET + 4) {
        return pack::counted(file.fileSize, "byte") +
               ", too short for the head and page table of a book (at least " +
               std::to_string(PAGE_OFFSETS_OFFSET + 4) + ")";
    }
    if (file.storedPageCount < 1) {
        return "its page count is " + std::to_string(file.storedPageCount) + "; a book has 1 to " +
               std::to_string(MAX_PAGES) + " pages";
    }
    // Each offset takes 4 bytes, so a book of 3 pages needs 12 bytes from PAGE_OFFSETS_OFFSET on.
    // The pages counted are those kept, at most MAX_PAGES.
    if (file.fileSize < PAGE_OFFSETS_OFFSET + 4 * static_cast<int64_t>(file.pages.size()))
        return "the file ends inside its page table";
    for (size_t k = 0; k < file.pages.size(); ++k) {
        int32_t offset = file.pages[k].offset;
        // An offset equal to the file size is refused as well, since no byte of the page would be
        // there.
        if (offset < 0 || offset >= file.fileSize) {
            return "the page table puts page " + std::to_string(k) + " at " +
                   std::to_string(offset) + ", outside the file of " +
                   pack::counted(file.fileSize, "byte");
        }
    }
    return std::nullopt;
}

BookFile readBookFile(const std::string& path) {
    std::vector<uint8_t> bytes = readFileBytes(path);
    // Reading copes with any bytes, so the whole file is read first and judged afterwards.
    BookFile file = readBook(bytes);
    if (std::optional<std::string> reason = notABook(file))
        throw std::runtime_error(path + ": not a book file: " + *reason);
    return file;
}

std::optional<int64_t> fileTimeOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(status.st_mtime);
}

std::string describe(const Finding& f) {
    std::string where = f.page < 0 ? "head" : "page " + std::to_string(f.page);
    // A hotspot's name, where the finding has one, is used in place of its number.
    if (!f.hotspotName.empty()) {
        where += ", " + f.hotspotName;
    } else if (f.hotspot >= 0) {
        where += ", hotspot " + std::to_string(f.hotspot);
    }
    return where + ": " + f.message;
}

std::optional<BookFile> readBookFileForCommand(const std::string& path) {
    try {
        // Both a file that cannot be read and one that is no book arrive here as exceptions, and
        // their message becomes the line printed.
        return readBookFile(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "folio-pack: %s\n", e.what());
        return std::nullopt;
    }
}

}  // namespace inspect
