/*
 * Turns an SDL key press into the key word that the machine's keyboard buffer takes.
 * keyWordForSdlKey first asks for an extended key (function and cursor keys), then handles
 * Shift+Tab, and last looks for a character, to which the platform code applies the modifiers. A
 * key that fits none of these gives nullopt. isFullscreenToggle is a separate test for Alt+Enter
 * and changes nothing in the translation.
 */
#include "host/window/keyboard.h"

#include "platform/key_codes.h"

namespace host {

namespace {

using platform::ExtendedKey;

// These keys count as extended whatever Num Lock says, so the switch runs before numLock is looked
// at.
std::optional<ExtendedKey> extendedKey(SDL_Keycode sym, bool numLock) {
    switch (sym) {
        case SDLK_F1:
            return ExtendedKey::F1;
        case SDLK_F2:
            return ExtendedKey::F2;
        case SDLK_F3:
            return ExtendedKey::F3;
        case SDLK_F4:
            return ExtendedKey::F4;
        case SDLK_F5:
            return ExtendedKey::F5;
        case SDLK_F6:
            return ExtendedKey::F6;
        case SDLK_F7:
            return ExtendedKey::F7;
        case SDLK_F8:
            return ExtendedKey::F8;
        case SDLK_F9:
            return ExtendedKey::F9;
        case SDLK_F10:
            return ExtendedKey::F10;
        case SDLK_F11:
            return ExtendedKey::F11;
        case SDLK_F12:
            return ExtendedKey::F12;
        case SDLK_HOME:
            return ExtendedKey::Home;
        case SDLK_UP:
            return ExtendedKey::Up;
        case SDLK_PAGEUP:
            return ExtendedKey::PageUp;
        case SDLK_LEFT:
            return ExtendedKey::Left;
        case SDLK_RIGHT:
            return ExtendedKey::Right;
        case SDLK_END:
            return ExtendedKey::End;
        case SDLK_DOWN:
            return ExtendedKey::Down;
        case SDLK_PAGEDOWN:
            return ExtendedKey::PageDown;
        case SDLK_INSERT:
            return ExtendedKey::Insert;
        case SDLK_DELETE:
            return ExtendedKey::Delete;
        default:
            break;
    }
    // With Num Lock on, the keypad is left to character(): keypad 7 then makes '7', while without
    // it the key is Home. Keypad 5 has no case below, so it makes '5' either way.
    if (numLock) {
        return std::nullopt;
    }
    // The keypad without Num Lock is the cursor block.
    switch (sym) {
        case SDLK_KP_7:
            return ExtendedKey::Home;
        case SDLK_KP_8:
            return ExtendedKey::Up;
        case SDLK_KP_9:
            return ExtendedKey::PageUp;
        case SDLK_KP_4:
            return ExtendedKey::Left;
        case SDLK_KP_6:
            return ExtendedKey::Right;
        case SDLK_KP_1:
            return ExtendedKey::End;
        case SDLK_KP_2:
            return ExtendedKey::Down;
        case SDLK_KP_3:
            return ExtendedKey::PageDown;
        case SDLK_KP_0:
            return ExtendedKey::Insert;
        case SDLK_KP_PERIOD:
            return ExtendedKey::Delete;
        default:
            return std::nullopt;
    }
}

// The character a key makes with the modifiers held, before Ctrl and Alt.
std::optional<char> character(SDL_Keycode sym, bool shift, bool capsLock) {
    // SDL's keypad codes lie far above the ASCII range, so the range test below would drop them;
    // they have to be named here. Shift does not change these characters.
    switch (sym) {
        case SDLK_ESCAPE:
            return '\x1B';
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return '\r';
        case SDLK_TAB:
            return '\t';
        case SDLK_BACKSPACE:
            return '\b';
        case SDLK_KP_0:
            return '0';
        case SDLK_KP_1:
            return '1';
        case SDLK_KP_2:
            return '2';
        case SDLK_KP_3:
            return '3';
        case SDLK_KP_4:
            return '4';
        case SDLK_KP_5:
            return '5';
        case SDLK_KP_6:
            return '6';
        case SDLK_KP_7:
            return '7';
        case SDLK_KP_8:
            return '8';
        case SDLK_KP_9:
            return '9';
        case SDLK_KP_PERIOD:
            return '.';
        case SDLK_KP_DIVIDE:
            return '/';
        case SDLK_KP_MULTIPLY:
            return '*';
        case SDLK_KP_MINUS:
            return '-';
        case SDLK_KP_PLUS:
            return '+';
        default:
            break;
    }
    // For printable keys SDL's code is the unshifted character itself. Anything else, such as a
    // lone Shift key or a letter outside ASCII, makes no character here.
    if (sym < 0x20 || sym > 0x7E) {
        return std::nullopt;
    }
    char c = static_cast<char>(sym);
    if (c >= 'a' && c <= 'z') {
        // Shift and Caps Lock cancel each other: either one alone turns 'q' into 'Q', both
        // together leave 'q'.
        return (shift != capsLock) ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Caps Lock has no effect on digits and punctuation, only Shift does.
    return shift ? platform::shiftedCharacter(c) : c;
}

}  // namespace

bool isFullscreenToggle(const SDL_Keysym& keysym) {
    // KMOD_ALT covers the left and the right Alt key, so one bit of the two is enough.
    return (keysym.mod & KMOD_ALT) != 0 &&
           (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER);
}

std::optional<uint16_t> keyWordForSdlKey(const SDL_Keysym& keysym) {
    platform::Modifiers modifiers;
    modifiers.shift = (keysym.mod & KMOD_SHIFT) != 0;
    modifiers.ctrl = (keysym.mod & KMOD_CTRL) != 0;
    modifiers.alt = (keysym.mod & KMOD_ALT) != 0;
    bool numLock = (keysym.mod & KMOD_NUM) != 0;
    bool capsLock = (keysym.mod & KMOD_CAPS) != 0;
    // Must come before character(), which would turn keypad 7 into '7' even with Num Lock off.
    if (std::optional<ExtendedKey> key = extendedKey(keysym.sym, numLock)) {
        return platform::keyWordForExtendedKey(*key, modifiers);
    }
    // Caught before character(), which ignores Shift for Tab and would return a plain '\t'. The
    // low byte of the word is 0, where a character would stand.
    if (keysym.sym == SDLK_TAB && modifiers.shift) {
        return uint16_t{0x0F00};  // Shift+Tab: the back tab, an extended code
    }
    // Caps Lock is used up here, in choosing the letter; the modifiers passed on below hold Shift,
    // Ctrl and Alt.
    std::optional<char> c = character(keysym.sym, modifiers.shift, capsLock);
    if (!c) {
        return std::nullopt;
    }
    return platform::keyWordWithModifiers(*c, modifiers);
}

}  // namespace host
