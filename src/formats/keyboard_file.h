// The keyboard map's file keyboard.txt as text, in the way of controller.txt: one
// `key = game key` a line, '#' comments, both named as in key scripts, `none` for a key
// that types nothing:
//
//   # AZERTY: the game's Q and M where the fingers find them
//   a = q
//   , = m
//   q = none
//   w = enter       # turbo under the left hand
//
// Keys the file leaves out type themselves. A letter's line counts for both its cases
// (machine/keyboard_map.h). The equals key is `=` (`= = b`) or chr:61, the '#' key chr:35.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/keyboard_map.h"

constexpr const char* kKeyboardFile = "keyboard.txt";

// The map of the lines of `text`, or nullopt with "name:line: what is wrong" in `error`.
std::optional<KeyboardMap> parseKeyboardMap(std::string_view text, const std::string& name,
                                            std::string& error);
