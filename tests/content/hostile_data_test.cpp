// Books outside the layout: each is read without a step outside the page
// model, what could be read is kept, what could not is 0.
#include <gtest/gtest.h>

#include <climits>

#include "app/main_routine.h"
#include "app/viewer_state.h"
#include "content_fixture.h"
#include "platform/pc.h"
#include "tools/book/book_writer.h"

namespace content_test {
namespace {

// A page whose block holds every kind of part: text, buttons with labels of
// several lengths, invisible hotspots.
book::Page fullPage(int32_t seed) {
    // Each pattern() call gets its own seed, so a label read from the wrong bytes shows. The nine
    // entries differ in stored size, 12 bytes for an invisible one and 13 plus the label for a
    // button, so one wrong step shifts the entries after it.
    return patternPage(
        seed, pattern(seed + 100, 1000),
        {button(1, 10, 20, pattern(seed + 101, 20)), invisible(4, 0, 1, 2, 3, 4),
         button(0, 30, 40, {}), button(2, 50, 60, pattern(seed + 102, MAX_LABEL)),
         invisible(-1, 1, 5, 6, 7, 8), button(3, 70, 80, {'a'}), invisible(2, 2, 9, 9, 99, 99),
         button(1, 90, 95, pattern(seed + 103, 7)), button(0, 100, 110, pattern(seed + 104, 2))});
}

book::Book bookOf(std::vector<book::Page> pages) {
    book::Book b = patternResources();
    b.pages = std::move(pages);
    return b;
}

class HostileData : public LoaderTest {};

TEST_F(HostileData, PageCountOutsideOneToTwenty) {
    // Offsets are stored for as many pages as the count says (up to 30);
    // all but the first lead to one of two real blocks.
    const int16_t counts[] = {INT16_MIN, -3, -1, 0, 1, 20, 21, 25, 30};
    book::Book two = bookOf({fullPage(1), fullPage(2)});
    std::vector<uint8_t> both = book::serialize(two);
    std::vector<int32_t> real = book::pageOffsets(two);
    for (int16_t count : counts) {
        SCOPED_TRACE("page count " + std::to_string(count));
        int32_t stored = count > 0 ? count : 30;  // below 1: offsets there all the same
        // The writer's offsets suit a table of two entries. With 30 stored the blocks lie 4 * 30 -
        // 8 = 112 bytes later, with 1 stored 4 bytes earlier.
        int32_t shift = 4 * stored - 4 * 2;       // the blocks move behind the longer table
        std::vector<int32_t> offsets;
        for (int32_t k = 0; k < stored; ++k) {
            offsets.push_back(real[static_cast<size_t>(k % 2)] + shift);
        }
        std::vector<uint8_t> f = rawHead(count, offsets);
        f.insert(f.end(), both.begin() + real[0], both.end());
        writeData(f);

        // The marker is far above any offset in this file, so an entry the loader left alone can
        // be told from one it read.
        for (int32_t& o : pageTable.offsets) {
            o = 0x5A5A5A5A;
        }
        loadCommonResources();
        // Above 20 only the table's 20 entries; below 1 the count as it is,
        // which the main routine refuses.
        int32_t kept = count < 1 ? 0 : (count > MAX_PAGES ? MAX_PAGES : count);
        // lastPage is an index: a count of 25 gives 19, 0 gives -1 and INT16_MIN gives -32769,
        // which 16 bits cannot hold.
        EXPECT_EQ(pageTable.lastPage, (count > MAX_PAGES ? MAX_PAGES : count) - 1);
        for (int32_t k = 0; k < MAX_PAGES; ++k) {
            EXPECT_EQ(pageTable.offsets[k], k < kept ? offsets[static_cast<size_t>(k)] : 0x5A5A5A5A)
                << "entry " << k;
        }
        if (kept > 0) {
            // The last page and any index above it load the last page's block.
            for (int32_t index : {kept - 1, kept, 1000}) {
                // Captured anew for each index, because slots the page does not fill keep what the
                // load before left there.
                PageState before = PageState::capture();
                loadPage(index);
                // With 20 entries kept the last is entry 19, and 19 % 2 = 1 picks the second page;
                // with one kept it is entry 0 and the first page.
                expectSameState(
                    PageState::capture(),
                    expectedAfterLoading(two.pages[static_cast<size_t>((kept - 1) % 2)], before));
            }
        }
    }
}

TEST_F(HostileData, LabelLongerThanTheRecordKeepsItsFirst79Bytes) {
    const int32_t lengths[] = {80, 200, 255};
    for (int32_t length : lengths) {
        SCOPED_TRACE("label length " + std::to_string(length));
        book::HotspotEntry longButton = button(1, 10, 10, pattern(length, length));
        // These entries show whether the reader steps over the whole stored label. With length
        // 200, stopping after 79 bytes would take the 121 left over for the next entry.
        book::HotspotEntry after[] = {invisible(6, 2, 100, 100, 200, 200),
                                      button(0, 300, 300, pattern(length + 1, 12)),
                                      button(2, 400, 400, pattern(length + 2, MAX_LABEL))};
        std::vector<uint8_t> tail;
        put16(tail, NO_TEXT);
        put16(tail, 4);
        putEntry(tail, longButton);
        for (const auto& e : after) {
            putEntry(tail, e);
        }
        writeData(rawBook({blockWithTail(8, tail)}));
        loadCommonResources();
        PageState before = PageState::capture();
        loadPage(0);

        book::Page expected = patternPage(8, std::nullopt, {});
        // Shortened only after putEntry has stored the full label: the file holds all its bytes,
        // the expected record the first MAX_LABEL.
        longButton.label.resize(MAX_LABEL);
        expected.hotspots = {longButton, after[0], after[1], after[2]};
        expectSameState(PageState::capture(), expectedAfterLoading(expected, before));
    }
}

// What a page model holds after reading a block that ends at cut: each byte
// taken from its position in the block when it lies before cut, else 0; the
// lengths and the count as far as they could be read (a count cut short is 0).
PageState expectedFromCutBlock(const std::vector<uint8_t>& block, int32_t cut, PageState s) {
    auto at = [&](int32_t pos) -> uint8_t {
        return pos < cut && pos < static_cast<int32_t>(block.size())
                   ? block[static_cast<size_t>(pos)]
                   : 0;
    };
    // Low byte first. A value split by the cut keeps its low byte: the text length 1000 is stored
    // as E8 03, and E8 alone gives 232.
    auto at16 = [&](int32_t pos) { return static_cast<int16_t>(at(pos) | (at(pos + 1) << 8)); };
    auto* paletteBytes = reinterpret_cast<uint8_t*>(&s.palette);
    auto* shadeBytes = reinterpret_cast<uint8_t*>(&s.shadeTables);
    for (int32_t i = 0; i < PALETTE_SIZE; ++i)
        paletteBytes[i] = at(i);
    for (int32_t i = 0; i < SHADE_TABLES_SIZE; ++i)
        shadeBytes[i] = at(768 + i);
    for (int32_t i = 0; i < PICTURE_SIZE; ++i)
        s.picture[static_cast<size_t>(i)] = at(1792 + i);

    int32_t pos = 308992;
    int16_t length = at16(pos);
    pos += 2;
    // Here pos stays right behind the length, where the count is then read. Only the first text
    // byte is set; the rest of pageText stays as it was in s.
    if (length == NO_TEXT || length < 0) {
        s.pageText[0] = END_OF_TEXT;
    } else {
        int32_t t = length > MAX_TEXT ? MAX_TEXT : length;
        for (int32_t i = 0; i < t; ++i) {
            // A missing byte is 0 itself and not 0 ^ textKey, so the cut is tested before
            // decoding. A length cut down to 232 thus gives 232 zeros and then END_OF_TEXT.
            s.pageText[i] = pos + i < cut ? static_cast<uint8_t>(at(pos + i) ^ textKey) : 0;
        }
        s.pageText[t] = END_OF_TEXT;
        pos += t;
    }
    // Unlike the text length, the count needs both its bytes. The nine hotspots of fullPage are
    // stored as 09 00; a cut between the two bytes gives 0, not 9.
    int16_t count = pos + 1 < cut ? at16(pos) : 0;
    pos += 2;
    if (count > MAX_HOTSPOTS)
        count = MAX_HOTSPOTS;
    s.hotspotCount = count;
    // The count alone decides how many records are written. A block cut right behind it gives nine
    // records with every field 0.
    for (int32_t i = 0; i < count; ++i) {
        Hotspot& h = s.hotspots[i];
        h.kind = at16(pos);
        h.target = at16(pos + 2);
        h.x1 = at16(pos + 4);
        h.y1 = at16(pos + 6);
        h.x2 = at16(pos + 8);
        h.y2 = at16(pos + 10);
        pos += 12;
        // Other kinds have no length byte or label in the block, so their labelLength and label
        // keep what s held. This is why callers pass in the state from before the load.
        if (h.kind == BUTTON_KIND) {
            int32_t stored = at(pos);
            ++pos;
            h.labelLength = static_cast<uint8_t>(stored > MAX_LABEL ? MAX_LABEL : stored);
            for (int32_t j = 0; j < h.labelLength; ++j) {
                h.label[j] = pos + j < cut ? static_cast<uint8_t>(at(pos + j) ^ labelKey) : 0;
            }
            // Steps by the stored length, not the clipped one, or the entry after an overlong
            // label would be read from inside that label.
            pos += stored;
        }
        s.hoverRects.x1[i] = h.x1;
        s.hoverRects.x2[i] = h.x2;
        s.hoverRects.y1[i] = h.y1;
        s.hoverRects.y2[i] = h.y2;
    }
    return s;
}

TEST_F(HostileData, BookEndingInsideAPageBlock) {
    book::Book b = bookOf({fullPage(3), fullPage(4)});
    std::vector<uint8_t> f = book::serialize(b);
    // The second page is the last block of the file, so every cut leaves the head and the first
    // page whole.
    int32_t start = book::pageOffsets(b)[1];
    std::vector<uint8_t> block(f.begin() + start, f.end());
    int32_t text = TEXT_POSITION;
    int32_t count = text + 1000;
    int32_t entries = count + 2;
    // The cuts lie on, beside and between the borders of the parts. The first entry is a button
    // with a 20-byte label: its length byte is at entries + 12, its label starts at entries + 13
    // and the next entry at entries + 33. That one takes 12 bytes, so entries + 47 is two bytes
    // into the third. The last cut takes one byte off the final label.
    const int32_t cuts[] = {0,
                            1,
                            767,
                            768,
                            1000,
                            1791,
                            1792,
                            1793,
                            200000,
                            PICTURE_SIZE + 1791,
                            308992,
                            308993,
                            text,
                            text + 1,
                            text + 500,
                            count,
                            count + 1,
                            entries,
                            entries + 5,
                            entries + 12,
                            entries + 13,
                            entries + 13 + 7,
                            entries + 13 + 20,
                            entries + 13 + 20 + 12 + 2,
                            static_cast<int32_t>(block.size()) - 1};
    for (int32_t cut : cuts) {
        SCOPED_TRACE("block cut after " + std::to_string(cut) + " bytes");
        writeData(std::vector<uint8_t>(f.begin(), f.begin() + start + cut));
        loadCommonResources();
        loadPage(0);  // records and text of a complete page beneath
        PageState before = PageState::capture();
        loadPage(1);
        expectSameState(PageState::capture(), expectedFromCutBlock(block, cut, before));
    }
}

TEST_F(HostileData, PageOffsetOutsideTheFile) {
    book::Book b = bookOf({fullPage(5)});
    std::vector<uint8_t> f = book::serialize(b);
    int32_t size = static_cast<int32_t>(f.size());
    // size is the first offset with nothing behind it. From -309000 the text length would lie at
    // -309000 + 308992 = -8, still ahead of the file, and adding any position to INT32_MAX
    // overflows int32_t.
    const int32_t offsets[] = {-1, -309000, INT32_MIN, size, size + 1, size + 5000000, INT32_MAX};
    for (int32_t offset : offsets) {
        SCOPED_TRACE("page offset " + std::to_string(offset));
        for (int s = 0; s < 4; ++s) {
            f[PAGE_OFFSETS_OFFSET + s] =
                static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * s));
        }
        writeData(f);
        loadCommonResources();
        // The page model is filled first so that zeros found afterwards come from the load and not
        // from a fresh machine.
        PageState::filled(offset & 0xFF).install();
        PageState before = PageState::capture();
        loadPage(0);
        // Nothing could be read: every part of the page is 0, no text, no hotspot.
        expectSameState(PageState::capture(), expectedFromCutBlock({}, 0, before));
        EXPECT_EQ(pageText[0], END_OF_TEXT);
        EXPECT_EQ(hotspotCount, 0);
    }
}

TEST_F(HostileData, BookEndingInsideTheHead) {
    std::vector<uint8_t> f = book::serialize(bookOf({fullPage(6), fullPage(7)}));
    // The parts of the head start at 18, 402, 1426, 5522 and 5524. Two offsets fill 5524 to 5531,
    // so the last cut lacks one byte of the table.
    const int32_t cuts[] = {0,    17,   18,   19,   145,  401,  402,  403,  913,  914, 1425,
                            1426, 1427, 3000, 5521, 5522, 5523, 5524, 5526, 5528, 5531};
    for (int32_t cut : cuts) {
        SCOPED_TRACE("file cut after " + std::to_string(cut) + " bytes");
        auto at = [&](int32_t pos) -> uint8_t {
            return pos < cut ? f[static_cast<size_t>(pos)] : 0;
        };
        writeData(std::vector<uint8_t>(f.begin(), f.begin() + cut));
        for (int32_t& o : pageTable.offsets) {
            o = 0x5A5A5A5A;
        }
        loadResources();
        ASSERT_NE(cursorImages, nullptr);
        ASSERT_NE(font, nullptr);
        for (int32_t i = 0; i < BUTTON_PIECES_SIZE; ++i) {
            ASSERT_EQ(buttonPieces.pieces[i / 128][i % 128], at(18 + i)) << "piece byte " << i;
        }
        for (int32_t i = 0; i < CURSOR_IMAGES_SIZE; ++i) {
            ASSERT_EQ(cursorImages->bytes[i], at(402 + i)) << "cursor byte " << i;
        }
        for (int32_t i = 0; i < FONT_SIZE; ++i) {
            ASSERT_EQ(font->glyphs[i / 16][i % 16], at(1426 + i)) << "font byte " << i;
        }
        // Half a page count is used, unlike half a hotspot count: a cut at 5523 leaves the low
        // byte 2, so lastPage is 1 and both offsets become 0. Cuts up to 5522 give count 0 and
        // lastPage -1.
        int16_t count = static_cast<int16_t>(at(5522) | (at(5523) << 8));
        EXPECT_EQ(pageTable.lastPage, count - 1);
        for (int32_t k = 0; k < MAX_PAGES; ++k) {
            int32_t p = 5524 + 4 * k;
            int32_t expected = k < count
                                   ? static_cast<int32_t>(at(p) | at(p + 1) << 8 | at(p + 2) << 16 |
                                                          static_cast<uint32_t>(at(p + 3)) << 24)
                                   : 0x5A5A5A5A;
            EXPECT_EQ(pageTable.offsets[k], expected) << "entry " << k;
        }
        // The next round sets both pointers anew, so this round's blocks go back to the heap
        // first.
        pc::dos::release(cursorImages);
        pc::dos::release(font);
    }
}

// No data file is written here, so it is the opening that fails. The outcome is that of an empty
// file: both blocks are there and zeroed, the page count is 0 and the offsets are untouched.
TEST_F(HostileData, DataMissingAtStartUpReadsAsEmpty) {
    for (int32_t& o : pageTable.offsets) {
        o = 0x5A5A5A5A;
    }
    loadResources();
    ASSERT_NE(cursorImages, nullptr);
    ASSERT_NE(font, nullptr);
    for (int32_t i = 0; i < CURSOR_IMAGES_SIZE; ++i) {
        ASSERT_EQ(cursorImages->bytes[i], 0) << "cursor byte " << i;
    }
    for (int32_t i = 0; i < FONT_SIZE; ++i) {
        ASSERT_EQ(font->glyphs[i / 16][i % 16], 0) << "font byte " << i;
    }
    for (int32_t i = 0; i < BUTTON_PIECES_SIZE; ++i) {
        ASSERT_EQ(buttonPieces.pieces[i / 128][i % 128], 0) << "piece byte " << i;
    }
    EXPECT_EQ(pageTable.lastPage, -1);
    EXPECT_EQ(pageTable.offsets[0], 0x5A5A5A5A);
}

// A file that cannot be opened differs from one that ends early: a cut block sets the missing
// parts to 0, while here the page model stays as it was. Page 1 is asked for because its bytes
// differ from those of page 0, so anything taken over would show.
TEST_F(HostileData, DataGoneWhenAPageIsLoadedLeavesTheLoadedPage) {
    writeData(book::serialize(bookOf({fullPage(1), fullPage(2)})));
    loadResources();
    loadPage(0);
    PageState loaded = PageState::capture();
    fs::remove(dataPath());
    loadPage(1);
    expectSameState(PageState::capture(), loaded);
    fs::create_directory(dataPath());  // a folder of that name cannot be opened either
    loadPage(1);
    expectSameState(PageState::capture(), loaded);
}

TEST_F(HostileData, HeapRefusingTheBlocksLeavesThemUnset) {
    writeData(book::serialize(bookOf({fullPage(1)})));
    platform::Settings settings;
    settings.heapBytes = 0;
    startMachine(settings);
    loadCursorImages();
    loadFont();
    EXPECT_EQ(cursorImages, nullptr);
    EXPECT_EQ(font, nullptr);

    settings.heapBytes = 4096;  // room for the pointer images, not for the font
    // The 1024 bytes of pointer images leave at most 3072 of the 4096, too few for the font, which
    // needs 4096 itself.
    startMachine(settings);
    loadCursorImages();
    loadFont();
    ASSERT_NE(cursorImages, nullptr);
    EXPECT_EQ(cursorImages->bytes[0], patternResources().cursorImages[0]);
    EXPECT_EQ(font, nullptr);
}

// The whole start-up on the virtual PC: a book without pages is refused.
TEST_F(HostileData, StartUpRefusesABookWithoutPages) {
    const int16_t counts[] = {0, -1, INT16_MIN};
    for (int16_t count : counts) {
        SCOPED_TRACE("page count " + std::to_string(count));
        std::vector<uint8_t> f = book::serialize(bookOf({fullPage(1)}));
        // Only the count is changed; the offset and the page block stay complete, so the refusal
        // rests on the count alone.
        f[PAGE_COUNT_OFFSET] = static_cast<uint8_t>(count & 0xFF);
        f[PAGE_COUNT_OFFSET + 1] = static_cast<uint8_t>((count >> 8) & 0xFF);
        book::writeFile(dataPath().string(), f);
        platform::Settings settings;
        startMachine(settings);
        clearViewerState();
        machine_->start(folioMain);
        // Waiting comes before the other checks, since output, video mode and timer are final only
        // once folioMain has ended.
        EXPECT_EQ(machine_->waitForExit(), 255);
        EXPECT_EQ(machine_->standardOutput(), "\nProgram is corrupted. \n");
        EXPECT_EQ(machine_->videoMode(), 3);
        EXPECT_EQ(machine_->timerDivisor(), 0xFFFF);
    }
}

}  // namespace
}  // namespace content_test
