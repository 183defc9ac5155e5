/*
 * Checks how SDL key events turn into the 16-bit words a BIOS keyboard read returns, and which key
 * combination the host keeps for itself. The events are built by hand, so no window or event loop
 * is involved.
 */
#include "host/window/keyboard.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// The other members, the scancode among them, stay zero; the expected results therefore rest on
// the key code and the modifiers alone.
SDL_Keysym keysym(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.sym = sym;
    k.mod = mod;
    return k;
}

TEST(WindowKeyboard, KeysIntoBiosWords) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        std::optional<uint16_t> word;
    };
    // The high byte is the scan code and the low byte the character: 0x1E61 is key 0x1E with 'a'.
    // Caps Lock and Shift cancel out for letters, and Caps Lock leaves digits alone. With Alt the
    // low byte is 0. Keypad 8 is the Up key until Num Lock is on. Modifier keys by themselves give
    // no word.
    const Case cases[] = {
        {SDLK_a, KMOD_NONE, 0x1E61},
        {SDLK_a, KMOD_LSHIFT, 0x1E41},
        {SDLK_a, KMOD_CAPS, 0x1E41},
        {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDLK_1, KMOD_LSHIFT, 0x0221},
        {SDLK_1, KMOD_CAPS, 0x0231},
        {SDLK_SLASH, KMOD_RSHIFT, 0x353F},
        {SDLK_ESCAPE, KMOD_NONE, 0x011B},
        {SDLK_RETURN, KMOD_NONE, 0x1C0D},
        {SDLK_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDLK_SPACE, KMOD_NONE, 0x3920},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        {SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDLK_F1, KMOD_NONE, 0x3B00},
        {SDLK_F12, KMOD_NONE, 0x8600},
        {SDLK_F2, KMOD_LALT, 0x6900},
        {SDLK_UP, KMOD_NONE, 0x4800},
        {SDLK_DELETE, KMOD_NONE, 0x5300},
        {SDLK_KP_8, KMOD_NONE, 0x4800},
        {SDLK_KP_8, KMOD_NUM, 0x0938},
        {SDLK_c, KMOD_LCTRL, 0x2E03},
        {SDLK_x, KMOD_RALT, 0x2D00},
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDLK_RCTRL, KMOD_RCTRL, std::nullopt},
        {SDLK_LALT, KMOD_LALT, std::nullopt},
        {SDLK_LGUI, KMOD_LGUI, std::nullopt},
        {SDLK_CAPSLOCK, KMOD_NONE, std::nullopt},
        {SDLK_PRINTSCREEN, KMOD_NONE, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyWordForSdlKey(keysym(c.sym, c.mod)), c.word)
            << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

TEST(WindowKeyboard, AltEnterIsTheHostsOwn) {
    // Either Enter key with either Alt key counts; Enter alone or with Ctrl does not.
    EXPECT_TRUE(isFullscreenToggle(keysym(SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(isFullscreenToggle(keysym(SDLK_KP_ENTER, KMOD_RALT)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDLK_RETURN)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDLK_RETURN, KMOD_LCTRL)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDLK_a, KMOD_LALT)));
}

}  // namespace
}  // namespace host
