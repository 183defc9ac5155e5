/*
 * Turns the pages of a book already read into text for the web page. Both public functions take a
 * page's rows from rowsOf and spell each run through characterText, so the JSON and the plain line
 * agree on every character. The caller supplies the table from glyph to character.
 */
#include "tools/pack/web/reader_pages.h"

#include <nlohmann/json.hpp>

#include "tools/pack/inspect/glyph_characters.h"
#include "tools/pack/inspect/text_view.h"

namespace web {
namespace {

using Json = nlohmann::ordered_json;

std::string characterText(const std::vector<uint8_t>& glyphs, const GlyphCharacters& characters) {
    std::string out;
    for (uint8_t g : glyphs) {
        out += inspect::utf8(characters[g]);
    }
    return out;
}

// A page without text gives no rows, so the callers need no test of their own.
std::vector<inspect::TextRow> rowsOf(const book::Page& page) {
    return page.text ? inspect::textRows(*page.text) : std::vector<inspect::TextRow>{};
}

}  // namespace

std::string readerPagesJson(const inspect::BookFile& file, const GlyphCharacters& characters) {
    const int pageCount = static_cast<int>(file.book.pages.size());
    Json pages = Json::array();
    for (const book::Page& page : file.book.pages) {
        Json rows = Json::array();
        for (const inspect::TextRow& row : rowsOf(page)) {
            Json runs = Json::array();
            for (const inspect::TextRun& run : row) {
                // The JSON says only whether a run is marked, not which word it belongs to; a
                // negative markedWord is an unmarked run.
                runs.push_back({characterText(run.glyphs, characters), run.markedWord >= 0});
            }
            rows.push_back(std::move(runs));
        }
        Json hotspots = Json::array();
        for (const book::HotspotEntry& h : page.hotspots) {
            hotspots.push_back({
                {"rect", {h.x1, h.y1, h.x2, h.y2}},
                {"label",
                 h.kind == BUTTON_KIND ? Json(characterText(h.label, characters)) : Json(nullptr)},
                {"shows", inspect::effectiveTarget(h.target, pageCount)},
            });
        }
        pages.push_back({{"rows", std::move(rows)}, {"hotspots", std::move(hotspots)}});
    }
    return pages.dump();
}

std::string plainPageText(const inspect::BookFile& file, size_t k,
                          const GlyphCharacters& characters) {
    std::string out;
    if (k >= file.book.pages.size()) {
        return out;
    }
    bool space = false;
    for (const inspect::TextRow& row : rowsOf(file.book.pages[k])) {
        // A row's end parts words as a space does: rows "the  cat" and "sat" give "the cat sat".
        space = true;
        for (const inspect::TextRun& run : row) {
            for (char c : characterText(run.glyphs, characters)) {
                if (c == ' ') {
                    space = true;
                    continue;
                }
                // The space is written only once another character follows, so none leads, trails
                // or doubles.
                if (space && !out.empty()) {
                    out += ' ';
                }
                space = false;
                out += c;
            }
        }
    }
    return out;
}

}  // namespace web
