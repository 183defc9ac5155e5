/*
 * Looks through each complete page's text for two slips with the "@" that marks a word: a space in
 * front of it, and an "@" meant as part of an address. The text is first cut to what is shown,
 * then walked byte by byte while the row and the left margin are tracked. Each slip goes into one
 * of two Examples collections, which shorten the lists. After the walk a page gets at most one
 * finding of each sort, however many slips it has.
 */
#include "tools/pack/inspect/marked_words_lint.h"

#include <algorithm>
#include <string>

#include "content/layout.h"
#include "tools/pack/counted.h"
#include "tools/pack/inspect/text_view.h"

namespace inspect {
namespace {

constexpr uint8_t SPACE = 32, MARKER = 64, LINE_BREAK = 13, SKIPPED = 10;
constexpr size_t SHOWN_EXAMPLES = 3;

bool drawsGlyph(uint8_t b) {
    return b != SPACE && b != MARKER && b != LINE_BREAK && b != SKIPPED && b != END_OF_TEXT;
}

// ASCII only: a glyph numbered above 127 does not count, even if it is drawn as a letter.
bool letterOrDigit(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The glyphs from `from` up to the next byte that draws none.
std::vector<uint8_t> wordAt(const std::vector<uint8_t>& text, size_t from) {
    std::vector<uint8_t> word;
    for (size_t i = from; i < text.size() && drawsGlyph(text[i]); ++i) {
        word.push_back(text[i]);
    }
    return word;
}

// count covers every slip added, while shown keeps only the first SHOWN_EXAMPLES of them. add must
// be called with rows in ascending order, since it compares a row only with the last one kept to
// avoid naming a line twice.
struct Examples {
    std::vector<std::string> shown;
    std::vector<int> rows;
    int count = 0;
    void add(std::string example, int row) {
        if (shown.size() < SHOWN_EXAMPLES) {
            shown.push_back(std::move(example));
        }
        if (rows.empty() || rows.back() != row) {
            rows.push_back(row);
        }
        ++count;
    }
    std::string list() const {
        std::string out;
        for (size_t i = 0; i < shown.size(); ++i) {
            out += (i == 0 ? "" : ", ") + shown[i];
        }
        // Five slips list three examples and then "and 2 more".
        if (count > static_cast<int>(shown.size())) {
            out += " and " + std::to_string(count - static_cast<int>(shown.size())) + " more";
        }
        return out;
    }
    std::string lines() const {
        std::string out = rows.size() == 1 ? "line " : "lines ";
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows are kept from 0 and shown from 1.
            out += (i == 0 ? "" : ", ") + std::to_string(rows[i] + 1);
        }
        return out;
    }
};

}  // namespace

void lintMarkedWords(const BookFile& file, std::vector<Finding>& out) {
    for (size_t k = 0; k < file.book.pages.size(); ++k) {
        const std::optional<std::vector<uint8_t>>& stored = file.book.pages[k].text;
        if (!file.pages[k].complete || !stored) {
            continue;
        }
        // A copy, cut at MAX_TEXT and then at the first end byte, so that nothing behind the end
        // of the text is reported and every index below refers to this shortened text.
        std::vector<uint8_t> text(stored->begin(),
                                  stored->begin() + std::min<size_t>(stored->size(), MAX_TEXT));
        if (auto end = std::find(text.begin(), text.end(), END_OF_TEXT); end != text.end()) {
            text.erase(end, text.end());
        }
        Examples gaps, addresses;
        std::string firstFix;
        int row = 0;
        bool inMargin = true;  // only spaces so far on this row
        for (size_t i = 0; i < text.size(); ++i) {
            uint8_t b = text[i];
            if (b == LINE_BREAK) {
                ++row;
                inMargin = true;
                continue;
            }
            if (b != MARKER) {
                // Stays true only while the row has had nothing but spaces and skipped bytes; the
                // first other byte ends the margin until the next line break.
                inMargin = inMargin && (b == SPACE || b == SKIPPED);
                continue;
            }
            std::vector<uint8_t> word = wordAt(text, i + 1);
            // A marker with no glyph right after it marks no word, so there is nothing to report.
            if (word.empty()) {
                continue;
            }
            // At the very start of the text a line break stands in for the missing byte. It is
            // neither a space nor a letter, so neither test below can match.
            uint8_t before = i > 0 ? text[i - 1] : LINE_BREAK;
            // Spaces at the start of a row are indentation and not a gap between words, so a
            // marked word after them is not reported.
            if (before == SPACE && !inMargin) {
                std::string w = glyphString(word);
                if (gaps.count == 0) {
                    // The way to write the first one, with the word before it.
                    size_t start = i - 1;
                    // Walks back over the word in front of the space. In "see the @key" the marker
                    // is at 8 and the space at 7, so start goes from 7 to 4, head is "the", and
                    // the advice is to write "the @key" as "the@key".
                    while (start > 0 && drawsGlyph(text[start - 1])) {
                        --start;
                    }
                    std::string head = glyphString(
                        std::vector<uint8_t>(text.begin() + static_cast<ptrdiff_t>(start),
                                             text.begin() + static_cast<ptrdiff_t>(i - 1)));
                    firstFix = "\"" + head + " @" + w + "\" as \"" + head + "@" + w + "\"";
                }
                gaps.add("' @" + w + '\'', row);
            }
            // An address: letters round the "@", and a dot inside what follows.
            auto dot = std::find(word.begin(), word.end(), '.');
            if (letterOrDigit(before) && letterOrDigit(word.front()) && dot != word.end() &&
                dot + 1 != word.end() && letterOrDigit(*(dot + 1))) {
                size_t start = i;
                while (start > 0 && drawsGlyph(text[start - 1])) {
                    --start;
                }
                std::vector<uint8_t> head(text.begin() + static_cast<ptrdiff_t>(start),
                                          text.begin() + static_cast<ptrdiff_t>(i));
                addresses.add('\'' + glyphString(head) + "@" + glyphString(word) + "' shows as '" +
                                  glyphString(head) + " " + glyphString(word) + "'",
                              row);
            }
            inMargin = false;
        }
        const int page = static_cast<int>(k);
        // The finding belongs to the page as a whole, so the hotspot is -1. Only the first gap
        // gets a worked correction; the others follow the same pattern.
        if (gaps.count > 0) {
            out.push_back(Finding{
                Severity::warning, "marked-word-gap", page, -1,
                gaps.list() + " (" + gaps.lines() + " of the text): the \"@\" that marks a word " +
                    "is drawn as a blank of its own, so a space before it makes two blank cells; " +
                    "write the \"@\" in place of the space before the word (" + firstFix +
                    "): it stands for the space"});
        }
        if (addresses.count > 0) {
            out.push_back(Finding{
                Severity::warning, "at-sign-in-word", page, -1,
                addresses.list() + " (" + addresses.lines() + " of the text), with the rest " +
                    "marked: page text draws no at sign, an \"@\" marks the word after it; spell " +
                    "it out (\"a at b.c\") or put it on a button, whose label draws \"@\""});
        }
    }
}

}  // namespace inspect
