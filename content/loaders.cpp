#include "content/loaders.h"

#include "content/data_reader.h"
#include "content/layout.h"
#include "content/page_model.h"
#include "platform/pc.h"

namespace {

int16_t int16At(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

// Out of line, so that the fuzz build can leave its loop, the same for every
// byte, out of the edge counting (fuzz/coverage_ignorelist.txt).
[[gnu::noinline]] void unscramble(uint8_t* bytes, int32_t count, uint8_t key) {
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] ^= key;
    }
}

// One hotspot entry into record i: the six fields, then for a button its label.
void readHotspot(DataReader& reader, int32_t i) {
    uint8_t fields[HOTSPOT_FIELDS_SIZE];
    reader.read(fields, HOTSPOT_FIELDS_SIZE);
    Hotspot& h = hotspots[i];
    h.kind = int16At(fields + 0);
    h.target = int16At(fields + 2);
    h.x1 = int16At(fields + 4);
    h.y1 = int16At(fields + 6);
    h.x2 = int16At(fields + 8);
    h.y2 = int16At(fields + 10);
    if (h.kind != BUTTON_KIND) {
        return;  // the record keeps whatever label it held
    }
    uint8_t stored = 0;
    reader.read(&stored, 1);
    // The record holds MAX_LABEL bytes; the rest of a longer label is passed
    // over so that the next entry is read from its place.
    h.labelLength = stored > MAX_LABEL ? MAX_LABEL : stored;
    int32_t got = reader.read(h.label, h.labelLength);
    unscramble(h.label, got, labelKey);
    reader.skip(stored - h.labelLength);
}

}  // namespace

void loadCursorImages() {
    cursorImages = static_cast<CursorImages*>(pc::dos::allocate(sizeof(CursorImages)));
    if (cursorImages == nullptr) {
        return;
    }
    DataReader reader;
    reader.open();
    reader.seek(CURSOR_IMAGES_OFFSET);
    reader.read(cursorImages->bytes, CURSOR_IMAGES_SIZE);
    reader.close();
}

void loadFont() {
    font = static_cast<Font*>(pc::dos::allocate(FONT_BLOCK_SIZE));
    if (font == nullptr) {
        return;
    }
    DataReader reader;
    reader.open();
    reader.seek(FONT_OFFSET);
    reader.read(font->glyphs, FONT_SIZE);
    reader.close();
}

void loadCommonResources() {
    DataReader reader;
    reader.open();
    reader.seek(BUTTON_PIECES_OFFSET);
    reader.read(buttonPieces.pieces, BUTTON_PIECES_SIZE);
    reader.seek(PAGE_COUNT_OFFSET);
    int16_t pageCount = 0;
    reader.readInt16(pageCount);
    // Only as many offsets as the table holds; a count below 1 reads none and
    // leaves lastPage below 0, which the main routine refuses.
    int32_t entries = pageCount > MAX_PAGES ? MAX_PAGES : pageCount;
    if (entries > 0) {
        uint8_t bytes[MAX_PAGES * 4];
        reader.read(bytes, entries * 4);
        for (int32_t k = 0; k < entries; ++k) {
            const uint8_t* b = bytes + 4 * k;
            pageTable.offsets[k] = static_cast<int32_t>(
                static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        }
    }
    reader.close();
    pageTable.lastPage = entries - 1;
}

void loadPage(int32_t n) {
    if (n > pageTable.lastPage) {
        n = pageTable.lastPage;
    }
    if (n < 0) {
        n = 0;
    }
    DataReader reader;
    if (!reader.open()) {
        return;  // the loaded page stays as it was
    }
    reader.seek(pageTable.offsets[n]);
    reader.read(palette.entries, PALETTE_SIZE);
    reader.read(shadeTables.tables, SHADE_TABLES_SIZE);
    reader.read(backgroundBuffer->pixels, PICTURE_SIZE);

    int16_t textLength = 0;
    reader.readInt16(textLength);
    if (textLength == NO_TEXT || textLength < 0) {
        pageText[0] = END_OF_TEXT;
    } else {
        int32_t length = textLength > MAX_TEXT ? MAX_TEXT : textLength;
        int32_t got = reader.read(pageText, length);
        unscramble(pageText, got, textKey);
        pageText[length] = END_OF_TEXT;
    }

    int16_t count = 0;
    if (!reader.readInt16(count)) {
        count = 0;
    }
    if (count > MAX_HOTSPOTS) {
        count = MAX_HOTSPOTS;
    }
    // One store: from here the tick handler tests the new count.
    hotspotCount = count;
    for (int32_t i = 0; i < count; ++i) {
        readHotspot(reader, i);
    }
    reader.close();

    for (int32_t i = 0; i < count; ++i) {
        hoverRects.x1[i] = hotspots[i].x1;
        hoverRects.x2[i] = hotspots[i].x2;
        hoverRects.y1[i] = hotspots[i].y1;
        hoverRects.y2[i] = hotspots[i].y2;
    }
}
