/*
 * Turns a read book and its findings into ordered JSON, whose fields keep the order they are
 * assigned in. bookJson writes the facts of the whole file, then has pageJson describe each page,
 * which in turn uses hotspotJson for the links and paletteUse for the colour counts. Values as
 * stored stand beside those the viewer takes, so that a damaged field can be told from its effect.
 */
#include "tools/pack/inspect/book_json.h"

#include <cstdio>

#include "tools/pack/inspect/book_check.h"
#include "tools/pack/inspect/text_view.h"
#include "tools/screen/screen_image.h"

namespace inspect {
namespace {

using Json = nlohmann::ordered_json;

// A palette entry is stored blue, green, red, so it is read backwards for the usual #rrggbb. The
// seven characters and the closing zero fill the buffer exactly.
std::string hexColour(const book::Page& page, int index) {
    const uint8_t* entry = &page.palette[static_cast<size_t>(index) * 3];
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", screen::dacComponentTo8Bit(entry[2]),
                  screen::dacComponentTo8Bit(entry[1]), screen::dacComponentTo8Bit(entry[0]));
    return text;
}

Json hotspotJson(const book::HotspotEntry& h, int index, int pageCount) {
    Json out;
    out["index"] = index;
    out["kind"] = h.kind == BUTTON_KIND ? "button" : "area";
    out["kindValue"] = h.kind;
    out["target"] = h.target;
    // The target above stays as stored while this one is brought into the book: target 9 among 5
    // pages shows 4.
    out["shows"] = effectiveTarget(h.target, pageCount);
    out["rect"] = {h.x1, h.y1, h.x2, h.y2};
    if (h.kind == BUTTON_KIND) {
        out["label"] = glyphString(h.label);
        out["labelGlyphs"] = h.label;
        PixelRect button = drawnButton(h);
        // Written as edges rather than sizes: left 10 and width 20 give a right edge of 30, one
        // past the last column.
        out["drawn"] = {button.left, button.top, button.left + button.width,
                        button.top + button.height};
    }
    return out;
}

// k indexes the page and its record alike, as the two lists run parallel.
Json pageJson(const BookFile& file, size_t k) {
    const book::Page& page = file.book.pages[k];
    const PageRecord& record = file.pages[k];
    int pageCount = static_cast<int>(file.book.pages.size());
    Json out;
    out["index"] = static_cast<int>(k);
    out["offset"] = record.offset;
    out["end"] = record.end;
    out["complete"] = record.complete;
    if (page.text) {
        TextView view = viewText(*page.text);
        out["text"] = {{"storedLength", record.storedTextLength},
                       {"glyphs", *page.text},
                       {"lines", view.lines},
                       {"marked", view.markedWords}};
    } else {
        // Null stands for a page without text; an empty text still gives an object, with no glyphs
        // in it.
        out["text"] = nullptr;
    }
    out["storedHotspotCount"] = record.storedHotspotCount;
    Json hotspots = Json::array();
    for (size_t i = 0; i < page.hotspots.size(); ++i) {
        hotspots.push_back(hotspotJson(page.hotspots[i], static_cast<int>(i), pageCount));
    }
    out["hotspots"] = hotspots;
    Json palette = Json::array();
    std::vector<int> use = paletteUse(page);
    for (int i = 0; i < 256; ++i) {
        // Entries no pixel uses are left out, so each one carries its own index.
        if (use[static_cast<size_t>(i)] > 0) {
            const uint8_t* entry = &page.palette[static_cast<size_t>(i) * 3];
            palette.push_back({{"index", i},
                               {"blue", entry[0]},
                               {"green", entry[1]},
                               {"red", entry[2]},
                               {"colour", hexColour(page, i)},
                               {"pixels", use[static_cast<size_t>(i)]}});
        }
    }
    out["paletteInUse"] = palette;
    return out;
}

}  // namespace

// A pixel is one byte, so 256 counters hold any value a picture can contain.
std::vector<int> paletteUse(const book::Page& page) {
    std::vector<int> use(256, 0);
    for (uint8_t v : page.picture) {
        ++use[v];
    }
    return use;
}

Json findingsJson(const std::vector<Finding>& findings) {
    Json out = Json::array();
    for (const Finding& f : findings) {
        Json item;
        item["severity"] = severityName(f.severity);
        item["code"] = f.code;
        // A negative page means the head and a negative hotspot means none; both become null.
        item["page"] = f.page < 0 ? Json(nullptr) : Json(f.page);
        item["hotspot"] = f.hotspot < 0 ? Json(nullptr) : Json(f.hotspot);
        item["message"] = f.message;
        out.push_back(item);
    }
    return out;
}

Json bookJson(const BookFile& file, const std::string& path) {
    Json out;
    out["schema"] = JSON_SCHEMA_VERSION;
    out["file"] = path;
    out["size"] = file.fileSize;
    out["opens"] = file.opens;
    out["storedPageCount"] = file.storedPageCount;
    Json pages = Json::array();
    for (size_t k = 0; k < file.book.pages.size(); ++k) {
        pages.push_back(pageJson(file, k));
    }
    out["pages"] = pages;
    out["findings"] = findingsJson(file.findings);
    return out;
}

}  // namespace inspect
