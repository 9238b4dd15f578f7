/*
 * Turns the key pressed into the key the game reads, and lists the resulting keyboard with labels
 * for the help. A lookup tries the exact key in the player's map, then a letter's other case, and
 * otherwise leaves the key as it is. The help's list runs the default keys and the map's own keys
 * through that same lookup, so it shows what a press really types.
 */
#include "machine/keyboard_map.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "machine/key_table.h"
#include "machine/machine.h"

namespace {

// Letters of ASCII alone, whatever the C library's locale says of other bytes.
bool isUpper(const std::string& key) {
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

bool isLetter(const std::string& key) {
    return isUpper(key) || (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z');
}

// The letter `letter` in the case of the letter `model`.
std::string inCaseOf(const std::string& letter, const std::string& model) {
    // Goes through lower case first, so `letter` may come in either case; it must hold exactly one
    // letter, as its first byte is read unchecked.
    const char lower = isUpper(letter) ? static_cast<char>(letter[0] - 'A' + 'a') : letter[0];
    return std::string(1, isUpper(model) ? static_cast<char>(lower - 'a' + 'A') : lower);
}

// With two lines for the same key the first one wins. The pointer leads into `map` and lasts only
// while its mappings are unchanged.
const KeyMapping* lineOf(const KeyboardMap& map, const std::string& pressed) {
    auto found = std::find_if(map.mappings.begin(), map.mappings.end(),
                              [&](const KeyMapping& m) { return m.pressed == pressed; });
    return found == map.mappings.end() ? nullptr : &*found;
}

bool isPrintable(const std::string& key) {
    return key.size() == 1 && key[0] > ' ' && key[0] < 127;
}

}  // namespace

std::string gameKeyOf(const KeyboardMap& map, const std::string& pressed) {
    if (const KeyMapping* line = lineOf(map, pressed)) return line->game;
    if (!isLetter(pressed)) return pressed;
    // With the single line z to h, a typed "Z" finds no line of its own, is looked up as "z", and
    // comes out as "H". An empty game key is no letter, so unbinding z unbinds Z too.
    const std::string other = isUpper(pressed) ? inCaseOf(pressed, "a") : inCaseOf(pressed, "A");
    const KeyMapping* line = lineOf(map, other);
    if (!line) return pressed;
    // Caps Lock or Shift keeps the map: a letter comes in the case typed.
    return isLetter(line->game) ? inCaseOf(line->game, pressed) : line->game;
}

bool keyboardHasKey(const std::string& key) {
    // Must come before the table search, because F1 is a named key and would be accepted there.
    if (key == keys::extended(keys::kScanF1)) return false;
    if (isPrintable(key)) return true;
    const auto named = namedKeys();
    return std::any_of(named.begin(), named.end(),
                       [&](const NamedKey& k) { return k.text == key; });
}

const std::vector<KeyboardKey>& defaultKeyboard() {
    using namespace std::string_view_literals;
    // Label and key text; the texts as the machine's keys (key_table.h) have them.
    static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
        {"Space", " "},    {"B", "b"},        {"H", "h"},        {"G", "g"},      {"V", "v"},
        {"N", "n"},        {"Q", "q"},        {"M", "m"},        {"Enter", "\r"}, {"\x18", "\0H"sv},
        {"\x19", "\0P"sv}, {"\x1B", "\0K"sv}, {"\x1A", "\0M"sv}, {"Esc", "\x1b"},
    };
    // The indexes are positions in kKeys: a key inserted before them means renumbering these
    // checks.
    static_assert(kKeys[8].second[0] == keys::kEnter && kKeys[13].second[0] == keys::kEscape);
    static_assert(kKeys[9].second[1] == keys::kScanUp && kKeys[10].second[1] == keys::kScanDown);
    static_assert(kKeys[11].second[1] == keys::kScanLeft &&
                  kKeys[12].second[1] == keys::kScanRight);
    static const std::vector<KeyboardKey> keyboard = [] {
        std::vector<KeyboardKey> all;
        for (auto [label, key] : kKeys) all.push_back({std::string(label), std::string(key)});
        return all;
    }();
    return keyboard;
}

std::string keyLabel(const std::string& pressed) {
    // The default keys come first so that an arrow gets its one-character font label rather than
    // the "Up" of the named keys.
    for (const KeyboardKey& k : defaultKeyboard()) {
        if (k.key == pressed) return k.label;
    }
    for (const NamedKey& k : namedKeys()) {
        if (k.text == pressed) return std::string(k.sdlName);
    }
    // A letter as its key cap shows it.
    if (isLetter(pressed)) return inCaseOf(pressed, "A");
    // '#' is returned as it stands here; keyName would spell it chr:35.
    return isPrintable(pressed) ? pressed : keyName(pressed);
}

std::vector<KeyboardKey> keyboardKeys(const KeyboardMap& map) {
    // The keys pressed, a letter once for both its cases unless each has a line of its own.
    std::vector<std::string> pressed;
    auto add = [&](std::string key) {
        // A capital is folded only when its small letter has no line. A lone line for Z is listed
        // once as "z", which gameKeyOf still resolves through Z's line; with lines for both, each
        // keeps its entry.
        if (isLetter(key) && isUpper(key) && !lineOf(map, inCaseOf(key, "a"))) {
            key = inCaseOf(key, "a");
        }
        // Skipping repeats keeps a remapped default key at its default place instead of listing it
        // again at the end.
        if (std::find(pressed.begin(), pressed.end(), key) == pressed.end()) pressed.push_back(key);
    };
    for (const KeyboardKey& k : defaultKeyboard()) add(k.key);
    for (const KeyMapping& m : map.mappings) add(m.pressed);
    std::vector<KeyboardKey> keyboard;
    for (const std::string& key : pressed) {
        std::string game = gameKeyOf(map, key);
        if (game.empty()) continue;
        // A capital still here has a small letter with its own line, so the label needs "Shift+"
        // to tell the two apart.
        const bool shifted = isLetter(key) && isUpper(key);
        keyboard.push_back({(shifted ? "Shift+" : "") + keyLabel(key), std::move(game)});
    }
    return keyboard;
}
