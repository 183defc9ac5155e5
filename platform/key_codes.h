// The BIOS key words (scan code << 8 | character) that the keys of a PC
// keyboard with the US layout put into the keyboard buffer. Shared by the
// script's "key" command, the window's keyboard and the web page's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

constexpr uint16_t ESCAPE_KEY = 0x011B;

// The key word of the key that makes the character c (with Shift where the
// character needs it); nullopt when no key makes it.
std::optional<uint16_t> keyWordForCharacter(char c);

// What the key that makes c alone makes with Shift held (c itself when the
// key has no shifted character or c is not on the keyboard).
char shiftedCharacter(char c);

// The key word for a key given by name: a single character, or Escape, Enter,
// Space, Tab, Backspace. nullopt when no such key.
std::optional<uint16_t> keyWordForName(std::string_view name);

// The inverse, for writing scripts: the name that keyWordForName turns into
// word (a character, or Escape, Enter, Space, Tab, Backspace); nullopt for
// words no script name makes, and for '#', which starts a script's comment.
std::optional<std::string> nameForKeyWord(uint16_t word);

// The keys that make no character but an extended code (character 0).
enum class ExtendedKey {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The key word of an extended key with the modifiers held, as the BIOS keeps
// it (function keys have their own codes per modifier).
uint16_t keyWordForExtendedKey(ExtendedKey key, Modifiers modifiers);

// The key word of a character key pressed with Ctrl or Alt held: Ctrl with a
// letter gives the control character, Alt gives character 0 with the scan
// code. The plain key word when neither is held.
std::optional<uint16_t> keyWordWithModifiers(char unshifted, Modifiers modifiers);

}  // namespace platform
