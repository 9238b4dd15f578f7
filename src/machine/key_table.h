// The one table of the keys that have names: the name a key script, controller.txt and
// keyboard.txt write, the key text the game reads, and how a window's and a
// browser's keyboards name the same key. The window (SDL's key names) and the page
// (KeyboardEvent.key) build their translation from it, so a key is named in one place.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct NamedKey {
    std::string_view name;     // in key scripts: "space", "enter", "up", "f1"
    std::string_view text;     // the key text: one byte, or 0 and the scan code
    // SDL_GetKeyFromName's name of the key. A key that types a printable character (Space)
    // reaches a window as text instead, in the keyboard layout's character.
    std::string_view sdlName;
    std::string_view domKey;   // KeyboardEvent.key of the key in a browser
};

// Every named key, in the order scripts document them.
std::span<const NamedKey> namedKeys();

// The key text for a script name (a named key, one printable character but '#', chr:N,
// ext:N), or nullopt when the name is unknown.
std::optional<std::string> keyFromName(std::string_view name);
// The script name of a key text; keyFromName(keyName(k)) == k for every key.
std::string keyName(const std::string& key);

// The key names in words, for a message about a name that is none of them.
constexpr std::string_view kKeyNamesInWords =
    "space, enter, esc, backspace, tab, up, down, left, right, f1 to f10, one printable "
    "character, chr:N, ext:N";
