/*
 * Expands a compact book into the full one it stands for, and shrinks a full one back. Loading
 * rewrites the page table to full offsets and notes where pictures go; a read then lays compact
 * bytes and one shared picture end to end into the caller's buffer. Both directions take the same
 * table entries and count the head's end the same way, so a change to one side must be made to the
 * other, or a seed no longer expands to the layout it was cut from.
 */
#include "fuzz/compact_book.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "content/layout.h"

namespace fuzz_book {
namespace {

constexpr int64_t PICTURE = PICTURE_SIZE;

int32_t int32At(std::span<const uint8_t> bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    }
    return static_cast<int32_t>(value);
}

void putInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

// The page table entries the viewer reads and that lie wholly in the bytes.
size_t tableEntries(std::span<const uint8_t> bytes) {
    if (bytes.size() < PAGE_OFFSETS_OFFSET) {
        return 0;
    }
    // The count is a signed 16-bit value: bytes FF FF give -1 and so no entries, not 65535.
    const auto count =
        static_cast<int16_t>(bytes[PAGE_COUNT_OFFSET] | bytes[PAGE_COUNT_OFFSET + 1] << 8);
    const size_t read = count < 1 ? 0 : static_cast<size_t>(std::min<int>(count, MAX_PAGES));
    // Rounds down, so a table cut inside an entry loses that entry: 6 bytes of table give 1.
    const size_t whole = (bytes.size() - PAGE_OFFSETS_OFFSET) / 4;
    return std::min(read, whole);
}

size_t entryAt(size_t k) {
    return PAGE_OFFSETS_OFFSET + 4 * k;
}

// Any picture: diagonal bands over every palette index, so that buttons and
// text have something to shade.
const uint8_t* standInPicture() {
    static const std::vector<uint8_t> picture = [] {
        std::vector<uint8_t> p(PICTURE_SIZE);
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                p[static_cast<size_t>(y * SCREEN_WIDTH + x)] =
                    static_cast<uint8_t>((x + 3 * y) / 5);
            }
        }
        return p;
    }();
    return picture.data();
}

}  // namespace

void ExpandedBook::load(std::span<const uint8_t> compact) {
    compact_.assign(compact.begin(), compact.end());
    pictures_.clear();
    const size_t entries = tableEntries(compact);
    // Pictures only behind the head, so that the head reads as it stands.
    const auto headEnd = static_cast<int64_t>(entryAt(entries));
    for (size_t k = 0; k < entries; ++k) {
        const int64_t offset = int32At(compact, entryAt(k));
        const int64_t picture = offset + PICTURE_POSITION;
        // The sum is 64-bit, so an offset near the int32_t limit cannot wrap back into range. A
        // picture may go right at the end of the bytes, hence <=.
        if (offset >= headEnd && picture <= static_cast<int64_t>(compact.size())) {
            pictures_.push_back(picture);
        }
    }
    std::sort(pictures_.begin(), pictures_.end());
    // Pages that share a block get one picture between them.
    pictures_.erase(std::unique(pictures_.begin(), pictures_.end()), pictures_.end());
    for (size_t k = 0; k < entries; ++k) {
        const int32_t offset = int32At(compact, entryAt(k));
        if (offset < 0) {
            continue;  // outside the file either way
        }
        // Counts the pictures put in at or before this offset. With pictures at 100 and 300,
        // offset 250 becomes 250 + PICTURE, and 300 itself becomes 300 + 2 * PICTURE, as a picture
        // goes in front of the byte at its position.
        const auto before =
            std::upper_bound(pictures_.begin(), pictures_.end(), offset) - pictures_.begin();
        const int64_t full = offset + PICTURE * before;
        // An offset that no longer fits its four bytes keeps its compact value.
        if (full <= std::numeric_limits<int32_t>::max()) {
            putInt32(compact_, entryAt(k), static_cast<int32_t>(full));
        }
    }
}

int64_t ExpandedBook::size() const {
    return static_cast<int64_t>(compact_.size()) + PICTURE * static_cast<int64_t>(pictures_.size());
}

int32_t ExpandedBook::read(int64_t offset, uint8_t* into, int32_t count) const {
    if (offset < 0 || count <= 0) {
        return 0;
    }
    const int64_t end = offset + count;
    int64_t at = offset;  // the next full offset to copy
    // Copies the part of [from, to) that continues at `at`, from source.
    auto take = [&](int64_t from, int64_t to, const uint8_t* source) {
        const int64_t lo = std::max(from, at);
        const int64_t hi = std::min(to, end);
        // Pieces come in ascending order without gaps, so the one holding `at` continues the copy
        // and those that end before it are passed over.
        if (lo < hi && lo == at) {
            std::memcpy(into + (at - offset), source + (lo - from), static_cast<size_t>(hi - lo));
            at = hi;
        }
    };
    int64_t chunkStart = 0;
    for (size_t i = 0; i <= pictures_.size() && at < end; ++i) {
        const int64_t chunkEnd =
            i < pictures_.size() ? pictures_[i] : static_cast<int64_t>(compact_.size());
        // As many pictures stand before piece i as its number. With pictures at 100 and 300 in 500
        // compact bytes, the pieces 0-100, 100-300 and 300-500 start at full offsets 0, 100 +
        // PICTURE and 300 + 2 * PICTURE.
        const int64_t shift = PICTURE * static_cast<int64_t>(i);
        take(chunkStart + shift, chunkEnd + shift, compact_.data() + chunkStart);
        if (i < pictures_.size()) {
            take(chunkEnd + shift, chunkEnd + shift + PICTURE, standInPicture());
        }
        chunkStart = chunkEnd;
    }
    return static_cast<int32_t>(at - offset);
}

namespace {

void readWhole(const ExpandedBook& book, std::vector<uint8_t>& into) {
    into.resize(static_cast<size_t>(book.size()));
    int64_t done = 0;
    while (done < book.size()) {
        const auto chunk = static_cast<int32_t>(
            std::min<int64_t>(book.size() - done, std::numeric_limits<int32_t>::max()));
        done += book.read(done, into.data() + done, chunk);
    }
}

}  // namespace

std::vector<uint8_t> ExpandedBook::bytes() const {
    std::vector<uint8_t> whole;
    readWhole(*this, whole);
    return whole;
}

std::span<const uint8_t> ExpandedBook::whole() {
    readWhole(*this, whole_);
    return whole_;
}

std::vector<uint8_t> compactBook(std::span<const uint8_t> data) {
    const size_t entries = tableEntries(data);
    const auto headEnd = static_cast<int64_t>(entryAt(entries));
    std::vector<int64_t> cuts;  // picture starts, each cut PICTURE long
    for (size_t k = 0; k < entries; ++k) {
        const int64_t offset = int32At(data, entryAt(k));
        if (offset >= headEnd &&
            offset + PICTURE_POSITION + PICTURE <= static_cast<int64_t>(data.size())) {
            cuts.push_back(offset + PICTURE_POSITION);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<int64_t> apart;  // no two cuts overlap
    for (int64_t cut : cuts) {
        // Drops duplicates and a picture that begins inside the last one kept, so that the
        // erasures below take separate ranges.
        if (apart.empty() || cut >= apart.back() + PICTURE) {
            apart.push_back(cut);
        }
    }
    std::vector<uint8_t> out(data.begin(), data.end());
    for (size_t k = 0; k < entries; ++k) {
        const int32_t offset = int32At(data, entryAt(k));
        if (offset >= 0) {
            // Counts the cuts that end at or before the offset. With one cut at 1000, offset 1000
            // + PICTURE moves down by a picture, while an offset inside the cut stays.
            const auto before =
                std::upper_bound(apart.begin(), apart.end(), int64_t{offset} - PICTURE) -
                apart.begin();
            putInt32(out, entryAt(k), static_cast<int32_t>(offset - PICTURE * before));
        }
    }
    // From the last to the first, so that the positions of the cuts still to make hold.
    for (auto cut = apart.rbegin(); cut != apart.rend(); ++cut) {
        out.erase(out.begin() + *cut, out.begin() + *cut + PICTURE);
    }
    return out;
}

}  // namespace fuzz_book
