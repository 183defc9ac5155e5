/*
 * Checks the translation between keys and 16-bit key words in both directions. Tables of expected
 * words cover names, extended keys and modifiers, while two loops walk the printable characters.
 * The last test feeds words from the forward lookups into nameForKeyWord, so a change to one
 * direction alone shows up there.
 */
#include "platform/key_codes.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Key words as the PC keyboard's BIOS stores them (scan code << 8 | character).
TEST(KeyCodes, CharactersAndNamedKeys) {
    struct Case {
        std::string name;
        std::optional<uint16_t> word;
    };
    // Shift changes the low byte only: "a" is 0x1E61 and "A" is 0x1E41, both with scan code 0x1E.
    // The names are case-sensitive, so "escape" gives no word although "Escape" does.
    const Case cases[] = {
        {"a", 0x1E61},
        {"A", 0x1E41},
        {"z", 0x2C7A},
        {"q", 0x1071},
        {"1", 0x0231},
        {"!", 0x0221},
        {"0", 0x0B30},
        {")", 0x0B29},
        {"-", 0x0C2D},
        {"+", 0x0D2B},
        {"[", 0x1A5B},
        {"}", 0x1B7D},
        {";", 0x273B},
        {"\"", 0x2822},
        {"~", 0x297E},
        {"|", 0x2B7C},
        {",", 0x332C},
        {">", 0x343E},
        {"/", 0x352F},
        {"Escape", 0x011B},
        {"Enter", 0x1C0D},
        {"Space", 0x3920},
        {"Tab", 0x0F09},
        {"Backspace", 0x0E08},
        {"escape", std::nullopt},
        {"F1", std::nullopt},
        {"", std::nullopt},
        {"\x7F", std::nullopt},
        {"\xE9", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyWordForName(c.name), c.word) << "\"" << c.name << "\"";
    }
}

TEST(KeyCodes, EveryPrintableCharacterHasAKeyWhoseWordCarriesIt) {
    // The range stops at 0x7E, because 0x7F has no key word.
    for (int c = 0x20; c < 0x7F; ++c) {
        std::optional<uint16_t> word = keyWordForCharacter(static_cast<char>(c));
        ASSERT_TRUE(word) << c;
        EXPECT_EQ(*word & 0xFF, c);
        EXPECT_NE(*word >> 8, 0) << c;
    }
}

TEST(KeyCodes, ExtendedKeysPerModifier) {
    struct Case {
        ExtendedKey key;
        Modifiers modifiers;
        uint16_t word;
    };
    // The low byte stays zero, so a modifier can show only in the high byte: F1 is 0x3B00 alone
    // and 0x5400 with Shift.
    const Case cases[] = {
        {ExtendedKey::F1, {}, 0x3B00},
        {ExtendedKey::F10, {}, 0x4400},
        {ExtendedKey::F1, {.shift = true}, 0x5400},
        {ExtendedKey::F10, {.ctrl = true}, 0x6700},
        {ExtendedKey::F3, {.alt = true}, 0x6A00},
        {ExtendedKey::F11, {}, 0x8500},
        {ExtendedKey::F12, {}, 0x8600},
        {ExtendedKey::F12, {.shift = true}, 0x8800},
        {ExtendedKey::F11, {.ctrl = true}, 0x8900},
        {ExtendedKey::F12, {.alt = true}, 0x8C00},
        {ExtendedKey::Home, {}, 0x4700},
        {ExtendedKey::Up, {}, 0x4800},
        {ExtendedKey::PageUp, {}, 0x4900},
        {ExtendedKey::Left, {}, 0x4B00},
        {ExtendedKey::Right, {}, 0x4D00},
        {ExtendedKey::End, {}, 0x4F00},
        {ExtendedKey::Down, {}, 0x5000},
        {ExtendedKey::PageDown, {}, 0x5100},
        {ExtendedKey::Insert, {}, 0x5200},
        {ExtendedKey::Delete, {}, 0x5300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyWordForExtendedKey(c.key, c.modifiers), c.word) << static_cast<int>(c.key);
    }
}

TEST(KeyCodes, CtrlAndAltWithCharacterKeys) {
    struct Case {
        char c;
        Modifiers modifiers;
        std::optional<uint16_t> word;
    };
    // Ctrl turns a letter of either case into its control code, so 'c' and 'C' both end in 03. Alt
    // keeps the scan code and clears the character: 'a' goes from 0x1E61 to 0x1E00. Ctrl with '1'
    // yields no word at all.
    const Case cases[] = {
        {'c', {.ctrl = true}, 0x2E03},
        {'C', {.ctrl = true}, 0x2E03},
        {'a', {.alt = true}, 0x1E00},
        {'1', {.alt = true}, 0x0200},
        {'\r', {.ctrl = true}, 0x1C0A},
        {'1', {.ctrl = true}, std::nullopt},
        {'x', {}, 0x2D78},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyWordWithModifiers(c.c, c.modifiers), c.word) << c.c;
    }
}

}  // namespace
// Every name a script can give comes back from its word; '#' cannot be
// written (it starts a comment), nor a key that makes no character.
TEST(KeyCodes, ScriptNamesOfKeyWords) {
    // Starts after the blank, which goes by the name "Space" and is tried in the next loop.
    for (char c = '!'; c <= '~'; ++c) {
        std::optional<uint16_t> word = keyWordForName(std::string(1, c));
        ASSERT_TRUE(word) << c;
        EXPECT_EQ(nameForKeyWord(*word), c == '#' ? std::nullopt : std::optional(std::string(1, c)))
            << c;
    }
    for (const char* name : {"Escape", "Enter", "Space", "Tab", "Backspace"}) {
        EXPECT_EQ(nameForKeyWord(*keyWordForName(name)), name);
    }
    EXPECT_EQ(nameForKeyWord(keyWordForExtendedKey(ExtendedKey::F1, {})), std::nullopt);
    // It shares scan code 0x1E with "a", so the low byte must be what rules the name out.
    EXPECT_EQ(nameForKeyWord(0x1E01), std::nullopt) << "Ctrl+A";
}

}  // namespace platform
