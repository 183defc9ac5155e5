/*
 * Measures how well each letter of a page's text stands out from the drawn page, and adds at most
 * one finding a page. For each complete page with text, lintContrast has the viewer draw it, and
 * rowContrasts walks the text bytes over the same grid of cells and measures each letter with
 * cellContrast. Rows where enough letters are poor are then gathered into a single message. The
 * walk must place letters just as the viewer does, or the ratios would come from the wrong pixels.
 */
#include "tools/pack/inspect/contrast_lint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "content/layout.h"
#include "tools/pack/counted.h"

namespace inspect {
namespace {

constexpr int CELL_WIDTH = 8;
constexpr int GRID_COLUMNS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int GRID_ROWS = SCREEN_HEIGHT / GLYPH_HEIGHT;
constexpr uint8_t SPACE = 32, MARKER = 64, LINE_BREAK = 13, SKIPPED = 10;

// sRGB's 8-bit components as linear light.
const std::array<double, 256>& linearLight() {
    // Filled on the first call and kept, so that the power function runs 256 times in all and not
    // three times for each pixel.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) {
            double c = v / 255.0;
            t[static_cast<size_t>(v)] =
                c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(const uint8_t* rgb) {
    const std::array<double, 256>& linear = linearLight();
    return 0.2126 * linear[rgb[0]] + 0.7152 * linear[rgb[1]] + 0.0722 * linear[rgb[2]];
}

// The order of a and b does not matter. The 0.05 keeps the divisor above zero: white against black
// is 1.05 / 0.05 = 21.
double ratioOf(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// One glyph cell as the reader sees it: the letter's pixels against the
// others, each side as its mean luminance; nullopt for a cell with no pixel
// of a letter.
std::optional<double> cellContrast(const RgbFrame& frame, const uint8_t* glyphRows, int column,
                                   int row) {
    double ink = 0, ground = 0;
    int inkCount = 0, groundCount = 0;
    for (int r = 0; r < GLYPH_HEIGHT; ++r) {
        // Three bytes a pixel, rows one after another: column 2 of text row 0 starts at pixel 16,
        // byte 48. The caller must keep column and row inside the grid, as nothing here checks
        // them.
        const uint8_t* line =
            &frame.rgb[(static_cast<size_t>(row * GLYPH_HEIGHT + r) * SCREEN_WIDTH +
                        static_cast<size_t>(column * CELL_WIDTH)) *
                       3];
        for (int b = 0; b < CELL_WIDTH; ++b) {
            double L = luminance(line + 3 * b);
            // The top bit is the leftmost pixel of the cell.
            if (glyphRows[r] & (0x80 >> b)) {
                ink += L;
                ++inkCount;
            } else {
                ground += L;
                ++groundCount;
            }
        }
    }
    // A glyph that fills its whole cell has no ground to compare with, so it is left out like a
    // blank one. This also keeps the divisions below from dividing by zero.
    if (inkCount == 0 || groundCount == 0) {
        return std::nullopt;
    }
    return ratioOf(ink / inkCount, ground / groundCount);
}

// letters counts each measured letter, the poor ones too, so poor is never longer than letters. An
// entry is made only when a letter has been measured, so letters is at least 1 for each row in the
// map.
struct RowContrast {
    int letters = 0;
    std::vector<double> poor;  // the ratios below LEAST_TEXT_CONTRAST
};

// The letters of the text row by row, laid out as drawPageText lays them.
std::map<int, RowContrast> rowContrasts(const book::Book& book, const std::vector<uint8_t>& text,
                                        const RgbFrame& frame) {
    std::map<int, RowContrast> rows;
    int column = 0, row = 0;
    for (size_t i = 0; i < text.size() && i < static_cast<size_t>(MAX_TEXT); ++i) {
        uint8_t b = text[i];
        if (b == END_OF_TEXT) {
            break;
        }
        if (b == LINE_BREAK) {
            column = 0;
            ++row;
            continue;
        }
        // This byte takes no cell, so the column stays where it is.
        if (b == SKIPPED) {
            continue;
        }
        // Letters past the right or bottom edge have no pixels in the frame and must not be
        // measured. There is no wrapping: the column goes on counting until the next line break. A
        // marker is not measured but still takes up a cell.
        if (b != SPACE && b != MARKER && column < GRID_COLUMNS && row < GRID_ROWS) {
            if (std::optional<double> ratio = cellContrast(
                    frame, &book.font[static_cast<size_t>(b) * GLYPH_HEIGHT], column, row)) {
                RowContrast& r = rows[row];
                ++r.letters;
                if (*ratio < LEAST_TEXT_CONTRAST) {
                    r.poor.push_back(*ratio);
                }
            }
        }
        ++column;
    }
    return rows;
}

// Expects ascending numbers without repeats. Runs of three or more close up, pairs do not: 3, 4,
// 5, 8 gives "3 to 5, 8", and 3, 4 gives "3, 4".
std::string rowList(const std::vector<int>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        out += (out.empty() ? "" : ", ") + std::to_string(rows[i]);
        if (j > i) {
            out += (j == i + 1 ? ", " : " to ") + std::to_string(rows[j]);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace

double contrastRatio(const uint8_t* rgbA, const uint8_t* rgbB) {
    return ratioOf(luminance(rgbA), luminance(rgbB));
}

void lintContrast(const BookFile& file, ViewerPages& viewer, std::vector<Finding>& out) {
    // The viewer and the file may disagree on the number of pages; only those both have can be
    // drawn and looked up.
    const int shownPages = std::min(viewer.pageCount(), static_cast<int>(file.book.pages.size()));
    for (int k = 0; k < shownPages; ++k) {
        const book::Page& page = file.book.pages[static_cast<size_t>(k)];
        if (!file.pages[static_cast<size_t>(k)].complete || !page.text || page.text->empty()) {
            continue;
        }
        std::map<int, RowContrast> rows = rowContrasts(file.book, *page.text, viewer.show(k));
        std::vector<int> poorRows;
        std::vector<double> ratios;
        int letters = 0;
        for (const auto& [row, contrast] : rows) {
            // A fair share of a row: a quarter of its letters.
            if (4 * contrast.poor.size() >= static_cast<size_t>(contrast.letters)) {
                poorRows.push_back(row);
                ratios.insert(ratios.end(), contrast.poor.begin(), contrast.poor.end());
                letters += contrast.letters;
            }
        }
        if (poorRows.empty()) {
            continue;
        }
        // Only the middle value is needed, so a full sort is not. The list cannot be empty here,
        // since each poor row brought at least one ratio. With an even count this is the upper of
        // the two middle values, so "half of them at this or less" holds.
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.1f", ratios[ratios.size() / 2]);
        std::vector<int> lines(poorRows);
        for (int& line : lines) {
            ++line;
        }
        const bool one = poorRows.size() == 1;
        std::string message = one ? "line " : "lines ";
        message += rowList(lines);
        message += one ? " of the text (screen row " : " of the text (screen rows ";
        message += rowList(poorRows) + ") can hardly be read: " + std::to_string(ratios.size()) +
                   " of " + pack::counted(letters, "letter") + " stand below " +
                   std::to_string(static_cast<int>(LEAST_TEXT_CONTRAST)) +
                   " : 1 against the picture around them, half of them at " + ratio +
                   " : 1 or less; the text colours are the same on every page, so darken the "
                   "picture under " +
                   (one ? "that line" : "those lines");
        out.push_back(Finding{Severity::warning, "text-contrast", k, -1, std::move(message)});
    }
}

}  // namespace inspect
