// The window's translation of the keys that do not type a character (Enter, the arrows,
// F1 to F10 ...) into key texts, built from the one key table (machine/key_table.h) by
// SDL's names for the keys. Printable characters come as text instead, so the keyboard's
// layout and Shift count.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

using SdlKeyTexts = std::unordered_map<SDL_Keycode, std::string>;

// Needs SDL's video: a key's code comes from the keyboard's layout.
SdlKeyTexts sdlKeyTexts();
