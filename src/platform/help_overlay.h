// The help a window shows over the picture while F1 pauses the game: what each key does,
// which key of the keyboard and which control of the game controller (the player's own
// maps: machine/keyboard_map.h's keyboardKeys, controller_map.h) types it, and the
// window's own keys.
#pragma once

#include <string>
#include <vector>

#include "kit/notice.h"
#include "machine/controller_map.h"
#include "machine/keyboard_map.h"

// One line of the help: what is done, the keys that do it, the controls that do it.
struct HelpRow {
    std::string what, keyboard, controller;
};
std::vector<HelpRow> helpRows(const std::vector<KeyboardKey>& keyboard,
                              const ControllerMap& controllers);

// The help laid out in columns: twice the font's size, or its own size when a long map
// would not fit that way.
Notice helpNotice(const std::vector<HelpRow>& rows);
