/*
 * Reads page text in two steps: textRows cuts the bytes into rows and runs by the viewer's rules,
 * and viewText turns those runs into printable lines and a list of marked words. Both outputs go
 * through glyphString, so a glyph looks the same in either.
 */
#include "tools/pack/inspect/text_view.h"

#include <cstdio>
#include <string>

#include "content/layout.h"

namespace inspect {
namespace {

void appendGlyph(std::string& out, uint8_t g) {
    // Doubled so that a backslash in the text cannot be taken for the start of an escape such as
    // \x07.
    if (g == '\\') {
        out += "\\\\";
    } else if (g >= 32 && g <= 126) {
        out += static_cast<char>(g);
    } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", g);
        out += escaped;
    }
}

}  // namespace

std::vector<TextRow> textRows(const std::vector<uint8_t>& text) {
    // Starts with one row, so empty text gives one empty row, and a break at the very end leaves
    // an empty last row.
    std::vector<TextRow> rows(1);
    int word = -1;  // the marked word under way
    int words = 0;
    int taken = 0;
    auto add = [&](uint8_t glyph, int markedWord) {
        TextRow& row = rows.back();
        if (row.empty() || row.back().markedWord != markedWord) {
            row.push_back(TextRun{{}, markedWord});
        }
        row.back().glyphs.push_back(glyph);
    };
    for (uint8_t b : text) {
        if (b == END_OF_TEXT || taken == MAX_TEXT) {
            break;
        }
        // Counts every byte before the end, the skipped 10s too, so they use up room under
        // MAX_TEXT.
        ++taken;
        if (b == 13) {
            rows.emplace_back();
        } else if (b == 10) {
            continue;
        } else if (b == ' ') {
            word = -1;
            add(' ', -1);
        } else if (b == '@') {
            // The blank belongs to no word, so "a@b" gives the runs "a " and "b". A number is used
            // up even when no glyph follows the sign.
            add(' ', -1);
            word = words++;
        } else {
            add(b, word);
        }
    }
    return rows;
}

TextView viewText(const std::vector<uint8_t>& text) {
    TextView view;
    for (const TextRow& row : textRows(text)) {
        std::string line;
        for (const TextRun& run : row) {
            if (run.markedWord < 0) {
                line += glyphString(run.glyphs);
                continue;
            }
            line += '[' + glyphString(run.glyphs) + ']';
            const size_t word = static_cast<size_t>(run.markedWord);
            if (view.markedWords.size() <= word) {
                view.markedWords.resize(word + 1);
            }
            // Joins the parts of a word split over rows: "ab", a break and "cd" show as [ab] and
            // [cd] but are listed as "abcd".
            view.markedWords[word] += glyphString(run.glyphs);
        }
        view.lines.push_back(line);
    }
    // Drops numbers that got no glyphs, as the first sign in "@@a" does. From here on, places in
    // the list need not match markedWord.
    std::erase(view.markedWords, std::string());
    return view;
}

std::string glyphString(const std::vector<uint8_t>& glyphs) {
    std::string out;
    for (uint8_t g : glyphs) {
        appendGlyph(out, g);
    }
    return out;
}

}  // namespace inspect
