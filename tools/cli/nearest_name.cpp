/*
 * Picks the known name that a mistyped word is closest to and words it as the tail of an error
 * message. Candidates are compared without their leading dashes by edit distance, and the best one
 * within a limit set by the typed length is returned as it stands in the list, dashes included.
 */
#include "tools/cli/nearest_name.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace cli {

namespace {

// A word shorter than this (after its dashes) is too short to guess from.
constexpr size_t SHORTEST_GUESSED = 3;

// For a name of nothing but dashes the search gives npos, which is clamped to the size so that
// substr returns an empty view rather than throwing.
std::string_view withoutDashes(std::string_view name) {
    return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Edits from a to b: insertions, deletions, replacements and swaps of two
// neighbours, one each (the optimal string alignment distance).
size_t editDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the cost of turning the first i characters of a into the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    std::iota(d[0].begin(), d[0].end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t replace = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + replace});
            // For "biuld" and "build" the pair "iu" against "ui" costs d[1][1] + 1 = 1, where two
            // replacements would cost 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> nearestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
    std::string_view bare = withoutDashes(typed);
    if (bare.size() < SHORTEST_GUESSED) {
        return std::nullopt;
    }
    std::optional<std::string> best;
    size_t bestDistance = 0;
    for (const std::string& name : names) {
        std::string_view other = withoutDashes(name);
        size_t distance = editDistance(bare, other);
        size_t allowed = bare.size() <= 4 ? 1 : 2;
        // Only a strictly smaller distance replaces the best, so the earlier name wins a tie.
        if (distance <= allowed && (!best || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string didYouMean(std::string_view typed, const std::vector<std::string>& names) {
    std::optional<std::string> name = nearestName(typed, names);
    return name ? "; did you mean " + *name + "?" : std::string();
}

}  // namespace cli
