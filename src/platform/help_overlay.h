// The help a window shows over the picture while F1 pauses the game: what each key does,
// which key of the keyboard and which control of the game controller (the player's own
// map) types it, and the window's own keys.
#pragma once

#include <string>
#include <vector>

#include "kit/notice.h"
#include "machine/controller_map.h"

// A key of the keyboard as the help names it, and the key text it types. The help lists
// the keyboard from one such table, so that a map of the player's own can stand in for it.
struct KeyboardKey {
    std::string label;  // code page 437: the arrows are the font's arrows
    std::string key;    // the key text it puts into the keyboard buffer
};
// The keys of the keyboard that play the game, as a window turns them into key texts.
const std::vector<KeyboardKey>& defaultKeyboard();

// One line of the help: what is done, the keys that do it, the controls that do it.
struct HelpRow {
    std::string what, keyboard, controller;
};
std::vector<HelpRow> helpRows(const std::vector<KeyboardKey>& keyboard,
                              const ControllerMap& controllers);

// The help laid out in columns: twice the font's size, or its own size when a long map
// would not fit that way.
Notice helpNotice(const std::vector<HelpRow>& rows);
