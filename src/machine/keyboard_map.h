// What each key of the keyboard types for the game: by default the key itself; a map of
// the player's own (keyboard.txt) moves keys or unbinds them. The window and the page
// turn a key pressed into the game key here before the game sees it, so the game reads,
// and a recording keeps, only game keys.
#pragma once

#include <string>
#include <vector>

// One line of a map: the key pressed and the game key it types (empty: none).
struct KeyMapping {
    std::string pressed, game;
    bool operator==(const KeyMapping&) const = default;
};

struct KeyboardMap {
    std::vector<KeyMapping> mappings;  // in the order of the file's lines
    bool operator==(const KeyboardMap&) const = default;
};

// The game key that pressing `pressed` types: the map's, or the key itself; empty for a
// key the map unbinds. A letter's line counts for the letter typed in either case (Shift,
// Caps Lock), a game key that is a letter then coming in the case typed, unless the other
// case has a line of its own.
std::string gameKeyOf(const KeyboardMap& map, const std::string& pressed);

// Whether a keyboard can press the key text `key`: a named key (machine/key_table.h) or a
// printable character. F1 is the help's, in a window and on the page: false.
bool keyboardHasKey(const std::string& key);

// A key of the keyboard as the help names it, and the key text it types.
struct KeyboardKey {
    std::string label;  // code page 437: the arrows are the font's arrows
    std::string key;    // the game key it puts into the keyboard buffer
    bool operator==(const KeyboardKey&) const = default;
};
// The keys that play the game, each typing itself.
const std::vector<KeyboardKey>& defaultKeyboard();
// The keys that play the game with `map`: the default keys that still type something, as
// the map has them, then the map's other keys in the order of its lines.
std::vector<KeyboardKey> keyboardKeys(const KeyboardMap& map);
// How the help names a key pressed: "Enter", "F2", "Z", "Shift+Z", "#".
std::string keyLabel(const std::string& pressed);
