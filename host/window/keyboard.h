// The window's keys as the PC keyboard would put them into the BIOS buffer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace host {

// The key word for a key pressed in the window; nullopt for keys that make
// nothing in the buffer (Shift, Ctrl, Alt, Super alone, and keys the PC lacks).
std::optional<uint16_t> keyWordForSdlKey(const SDL_Keysym& keysym);

// Alt+Enter: the host's own key, which toggles fullscreen.
bool isFullscreenToggle(const SDL_Keysym& keysym);

}  // namespace host
