/*
 * Reads UTF-8 one character at a time, and spells a character as its code and glyph for a message.
 * The decoder keeps its place in the caller's index, so repeated calls walk a text; that index
 * must be below the text's size on entry, because the lead byte is read without a test. Each
 * failure moves the index by exactly one byte, so a walk over malformed input still ends.
 */
#include "tools/pack/build/utf8.h"

#include <cstdio>
#include <string>

namespace pack {

std::optional<char32_t> nextCharacter(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
    // continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return std::nullopt;
    }
    // For length 2 the mask is 0x7F >> 2 = 0x1F: 0xC3 leaves 3, and a following 0xA9 makes 3 << 6
    // | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        unsigned char follow = byte(at + i);
        if ((follow >> 6) != 0x2) {
            ++at;
            return std::nullopt;
        }
        c = (c << 6) | (follow & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are not text.
    static constexpr char32_t SHORTEST[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (c < SHORTEST[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return std::nullopt;
    }
    at += length;
    return c;
}

std::string describeCharacter(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string out = code;
    // Control characters are named by code alone, so that they never reach the terminal raw.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
        std::string glyph;
        if (c < 0x80) {
            glyph += static_cast<char>(c);
        } else if (c < 0x800) {
            glyph += static_cast<char>(0xC0 | (c >> 6));
            glyph += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            glyph += static_cast<char>(0xE0 | (c >> 12));
            glyph += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            glyph += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            glyph += static_cast<char>(0xF0 | (c >> 18));
            glyph += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            glyph += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            glyph += static_cast<char>(0x80 | (c & 0x3F));
        }
        out += " '" + glyph + "'";
    }
    return out;
}

}  // namespace pack
