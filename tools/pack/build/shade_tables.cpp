/*
 * Builds the tables that map each palette entry to the entry replacing it in a button's label,
 * highlight, shadow and face. makeShadeTables computes an ideal OKLab colour for each case and
 * settles on the nearest usable palette entry; shadeTablesFromPicture instead takes the finished
 * numbers from an author's indexed picture. Both return the tables in the same layout, one whole
 * table after another.
 */
#include "tools/pack/build/shade_tables.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "tools/pack/build/build_error.h"
#include "tools/pack/build/oklab.h"

namespace pack {
namespace {

// The face is a light plate that keeps a little of the picture's lightness
// and colour, so labels are always dark on it and the bevel has room both
// ways; on a busy picture the pattern shows only faintly through it.
constexpr float FACE_FLOOR = 0.62f;
// Face lightness runs from 0.62 over black to 0.62 + 0.20 = 0.82 over white.
constexpr float FACE_KEEP = 0.20f;
constexpr float FACE_CHROMA = 0.20f;
// Over white the highlight just reaches 0.82 + 0.18 = 1.0; the shadow lies between 0.32 and 0.52.
constexpr float HIGHLIGHT_STEP = 0.18f;
constexpr float SHADOW_STEP = 0.30f;
constexpr float EDGE_CHROMA = 0.25f;
// Labels go dark above this lightness and light below it.
constexpr float LABEL_SWITCH = 0.50f;
constexpr Oklab LIGHT_LABEL = {0.98f, 0, 0};
constexpr Oklab DARK_LABEL = {0.10f, 0, 0};

struct Candidate {
    uint8_t index;
    Oklab colour;
};

// Goes through the DAC's component steps and back, so that distances are measured between colours
// as the screen shows them.
Oklab shownColour(const Rgb8& c) {
    return toOklab(screen::dacComponentTo8Bit(toDac(c.red)),
                   screen::dacComponentTo8Bit(toDac(c.green)),
                   screen::dacComponentTo8Bit(toDac(c.blue)));
}

// On a tie the lower index wins, since candidates are gathered in index order and only a smaller
// distance replaces the best. With no candidates the answer is POINTER_DARK.
uint8_t nearest(const std::vector<Candidate>& candidates, const Oklab& target) {
    float best = std::numeric_limits<float>::max();
    uint8_t index = POINTER_DARK;
    for (const Candidate& c : candidates) {
        float d = distanceSquared(c.colour, target);
        if (d < best) {
            best = d;
            index = c.index;
        }
    }
    return index;
}

}  // namespace

std::array<uint8_t, SHADE_TABLES_SIZE> makeShadeTables(const PagePalette& palette) {
    std::vector<Candidate> candidates;
    for (int i = 0; i < 256; ++i) {
        if (palette.inUse[i] && i != NORMAL_TEXT_COLOUR && i != MARKED_TEXT_COLOUR) {
            candidates.push_back({static_cast<uint8_t>(i), shownColour(palette.colours[i])});
        }
    }
    std::array<uint8_t, SHADE_TABLES_SIZE> tables{};
    auto entry = [&](int table, int v) -> uint8_t& { return tables[table * 256 + v]; };
    // Entries not in use get values too, so no table position is left unset.
    for (int v = 0; v < 256; ++v) {
        Oklab under = shownColour(palette.colours[v]);
        Oklab face = {FACE_FLOOR + FACE_KEEP * under.L, under.a * FACE_CHROMA,
                      under.b * FACE_CHROMA};
        Oklab highlight = {std::min(1.0f, face.L + HIGHLIGHT_STEP), under.a * EDGE_CHROMA,
                           under.b * EDGE_CHROMA};
        Oklab shadow = {std::max(0.0f, face.L - SHADOW_STEP), under.a * EDGE_CHROMA,
                        under.b * EDGE_CHROMA};
        // Chosen by the lightness underneath, not by the face: 0.6 asks for the dark label, 0.5
        // exactly for the light one.
        entry(LABEL_TABLE, v) =
            nearest(candidates, under.L > LABEL_SWITCH ? DARK_LABEL : LIGHT_LABEL);
        entry(HIGHLIGHT_TABLE, v) = nearest(candidates, highlight);
        entry(SHADOW_TABLE, v) = nearest(candidates, shadow);
        entry(FACE_TABLE, v) = nearest(candidates, face);
    }
    return tables;
}

std::array<uint8_t, SHADE_TABLES_SIZE> shadeTablesFromPicture(const png::Image& image,
                                                              const std::string& path) {
    constexpr uint32_t ENTRIES = 256;
    constexpr uint32_t TABLES = SHADE_TABLES_SIZE / ENTRIES;
    if (image.width != ENTRIES || image.height != TABLES) {
        throw BuildError(path + ": the shade tables must be " + std::to_string(ENTRIES) + " x " +
                         std::to_string(TABLES) + " (entry by table), not " +
                         std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    // Their pixels are palette entries: only an indexed picture holds them.
    if (!image.indexed) {
        throw BuildError(path +
                         ": the shade tables must be an indexed PNG, each pixel the palette "
                         "entry it maps to; this one is true-colour");
    }
    std::array<uint8_t, SHADE_TABLES_SIZE> tables{};
    // Row t of the picture is table t, so the indices already lie in table order: entry 5 of table
    // 3 is pixel 3 * 256 + 5 = 773. The size check above is what makes this plain copy fit.
    std::memcpy(tables.data(), image.indices.data(), tables.size());
    return tables;
}

}  // namespace pack
