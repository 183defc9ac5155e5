/*
 * Converts characters, key names and extended keys into 16-bit key words, and turns words back
 * into names. keyWordForCharacter is the base: the name lookup and the modifier handling both
 * start from its result, and the reverse lookup calls it to check its candidates. The tables are
 * constant and no state is kept, so the calls can come in any order.
 */
#include "platform/key_codes.h"

#include <array>
#include <cctype>

namespace platform {

namespace {

// One key of the main block: what it makes alone and with Shift, and its
// scan code.
struct CharacterKey {
    char plain;
    char shifted;
    uint8_t scan;
};

constexpr std::array<CharacterKey, 48> CHARACTER_KEYS = {{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},  {' ', ' ', 0x39},
}};

// The scan code fills the high byte and the character the low one: 0x1E and 'a' (0x61) give
// 0x1E61.
constexpr uint16_t word(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>((scan << 8) | character);
}

// Matches either character of a key, so 'a' and 'A' find the same entry. The pointer leads into
// the constant table and stays valid.
const CharacterKey* findKey(char c) {
    for (const CharacterKey& key : CHARACTER_KEYS) {
        if (key.plain == c || key.shifted == c) {
            return &key;
        }
    }
    return nullptr;
}

// Scan codes of the extended keys, in the order of ExtendedKey after F12.
constexpr std::array<uint8_t, 10> CURSOR_BLOCK_SCANS = {0x47, 0x48, 0x49, 0x4B, 0x4D,
                                                        0x4F, 0x50, 0x51, 0x52, 0x53};

}  // namespace

std::optional<uint16_t> keyWordForCharacter(char c) {
    switch (c) {
        // These four characters have no entry in the table, so they are settled before the search.
        case '\x1B':
            return ESCAPE_KEY;
        case '\r':
            return word(0x1C, '\r');
        case '\t':
            return word(0x0F, '\t');
        case '\b':
            return word(0x0E, '\b');
        default:
            break;
    }
    const CharacterKey* key = findKey(c);
    if (key == nullptr) {
        return std::nullopt;
    }
    // The low byte is the character asked for, not the key's plain one: 'A' gives 0x1E41 where 'a'
    // gives 0x1E61.
    return word(key->scan, static_cast<uint8_t>(c));
}

// Only plain characters change: '1' becomes '!', while 'A' or a character outside the table comes
// back as it is.
char shiftedCharacter(char c) {
    for (const CharacterKey& key : CHARACTER_KEYS) {
        if (key.plain == c) {
            return key.shifted;
        }
    }
    return c;
}

namespace {

struct NamedKey {
    std::string_view name;
    char character;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"Escape", '\x1B'}, {"Enter", '\r'}, {"Space", ' '}, {"Tab", '\t'}, {"Backspace", '\b'},
};

}  // namespace

std::optional<uint16_t> keyWordForName(std::string_view name) {
    // A single character names itself. Longer names must match the table exactly, including case,
    // and an empty name finds nothing.
    if (name.size() == 1) {
        return keyWordForCharacter(name[0]);
    }
    for (const NamedKey& named : NAMED_KEYS) {
        if (named.name == name) {
            return keyWordForCharacter(named.character);
        }
    }
    return std::nullopt;
}

std::optional<std::string> nameForKeyWord(uint16_t word) {
    // Named keys are tried first, so 0x1C0D comes back as Enter and the space key as its name
    // rather than a blank.
    for (const NamedKey& named : NAMED_KEYS) {
        if (keyWordForCharacter(named.character) == word) {
            return std::string(named.name);
        }
    }
    char c = static_cast<char>(word & 0xFF);
    // The whole word must match, not just its low byte: 0x1E61 gives "a", but 0x0061 gives
    // nothing. '#' is left without a name here, although keyWordForName accepts it.
    if (c > ' ' && c <= '~' && c != '#' && keyWordForCharacter(c) == word) {
        return std::string(1, c);
    }
    return std::nullopt;
}

uint16_t keyWordForExtendedKey(ExtendedKey key, Modifiers modifiers) {
    // The arithmetic below depends on the order of ExtendedKey: F1 to F10, F11 and F12, then the
    // cursor block from Home on.
    int index = static_cast<int>(key);
    if (key <= ExtendedKey::F10) {
        // F1..F10 alone, then with Shift, Ctrl and Alt: four runs of ten.
        uint8_t base = modifiers.alt ? 0x68 : modifiers.ctrl ? 0x5E : modifiers.shift ? 0x54 : 0x3B;
        // Alt wins over Ctrl, and Ctrl over Shift. Shift with F3, index 2, gives 0x54 + 2 = 0x56,
        // so the word is 0x5600.
        return word(static_cast<uint8_t>(base + index), 0);
    }
    if (key <= ExtendedKey::F12) {
        uint8_t base = modifiers.alt ? 0x8B : modifiers.ctrl ? 0x89 : modifiers.shift ? 0x87 : 0x85;
        // Here each run holds two keys: Ctrl with F12 gives 0x89 + 1 = 0x8A.
        return word(static_cast<uint8_t>(base + index - static_cast<int>(ExtendedKey::F11)), 0);
    }
    // Modifiers make no difference to these keys. A key added after the last one needs its own
    // scan code in the table.
    return word(CURSOR_BLOCK_SCANS[index - static_cast<int>(ExtendedKey::Home)], 0);
}

std::optional<uint16_t> keyWordWithModifiers(char c, Modifiers modifiers) {
    std::optional<uint16_t> plain = keyWordForCharacter(c);
    if (!plain) {
        return std::nullopt;
    }
    uint8_t scan = static_cast<uint8_t>(*plain >> 8);
    // Alt is tested first, so Ctrl and Alt together count as Alt. The character is dropped: 'a'
    // gives 0x1E00.
    if (modifiers.alt) {
        return word(scan, 0);
    }
    if (modifiers.ctrl) {
        // Letters become 1 to 26 whatever their case: 'c' and 'C' both give 0x2E03. The casts keep
        // a negative char out of the character functions, where it would be undefined.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            return word(
                scan, static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 1));
        }
        if (c == '\r') {
            return word(scan, '\n');
        }
        return std::nullopt;  // no control character for this key
    }
    // Shift is not looked at, so the caller passes the character as already shifted.
    return plain;
}

}  // namespace platform
