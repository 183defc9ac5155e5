#include "tools/pack/inspect/glyph_characters.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/pack/build/psf_font.h"

namespace inspect {
namespace {

constexpr char32_t PRIVATE_USE = 0xE000;
constexpr char32_t LAST_LATIN1 = 0xFF;

bool keepsOwnNumber(int g) {
    return (g >= 32 && g <= 126) || (g >= 160 && g <= 255);
}

// Glyph bits -> the characters the reference font draws with them, lowest
// first.
using CharactersByBits = std::map<pack::GlyphBits, std::vector<char32_t>>;

CharactersByBits readCharactersByBits(const std::string& path) {
    CharactersByBits out;
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        return out;
    }
    try {
        pack::PsfFont reference = pack::readPsfFont(path);
        for (const auto& [c, glyph] : reference.glyphOf) {
            if (c > LAST_LATIN1 && glyph < reference.glyphs.size()) {
                out[reference.glyphs[glyph]].push_back(c);
            }
        }
    } catch (const std::exception&) {
        out.clear();  // no reference: private-use characters serve as well
    }
    return out;
}

// The last reference font read, kept: a reader of many books in a row (a
// fuzzer, the tests) reads one font once.
std::shared_ptr<const CharactersByBits> charactersByBits(const std::string& path) {
    static std::mutex mutex;
    static std::string keptPath;
    static std::shared_ptr<const CharactersByBits> kept;
    std::lock_guard lock(mutex);
    if (kept == nullptr || path != keptPath) {
        kept = std::make_shared<const CharactersByBits>(readCharactersByBits(path));
        keptPath = path;
    }
    return kept;
}

}  // namespace

std::array<char32_t, GLYPH_COUNT> glyphCharacters(const std::array<uint8_t, FONT_SIZE>& font,
                                                  const std::string& referenceFont) {
    std::array<char32_t, GLYPH_COUNT> out{};
    // At most one a glyph, searched only for a glyph the reference font has:
    // a list, not a tree of 256 nodes made and freed for every book.
    std::vector<char32_t> taken;
    taken.reserve(GLYPH_COUNT);
    const std::shared_ptr<const CharactersByBits> reference = charactersByBits(referenceFont);
    const CharactersByBits& known = *reference;
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        char32_t c = PRIVATE_USE + static_cast<char32_t>(g);
        if (keepsOwnNumber(g)) {
            c = static_cast<char32_t>(g);
        } else {
            pack::GlyphBits bits;
            std::memcpy(bits.data(), &font[static_cast<size_t>(g) * GLYPH_HEIGHT], GLYPH_HEIGHT);
            bool blank = bits == pack::GlyphBits{};
            auto match = known.find(bits);
            if (!blank && match != known.end()) {
                for (char32_t candidate : match->second) {
                    if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) {
                        c = candidate;
                        break;
                    }
                }
            }
        }
        taken.push_back(c);
        out[static_cast<size_t>(g)] = c;
    }
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace inspect
