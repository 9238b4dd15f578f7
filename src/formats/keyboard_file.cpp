#include "formats/keyboard_file.h"

#include <map>

#include "formats/text_lines.h"
#include "machine/key_table.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"

namespace {

// Where a line's '=' stands: the first, or the second when the key itself is '='.
std::size_t separatorOf(std::string_view line) {
    if (line.starts_with('=')) {
        std::size_t second = line.find('=', 1);
        if (second != std::string_view::npos && trimBlanks(line.substr(1, second - 1)).empty()) {
            return second;
        }
    }
    return line.find('=');
}

}  // namespace

std::optional<KeyboardMap> parseKeyboardMap(std::string_view text, const std::string& name,
                                            std::string& error) {
    KeyboardMap map;
    std::map<std::string, int> setOnLine;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    const std::string names =
        " (keys are named as in key scripts: " + std::string(kKeyNamesInWords) + ")";
    while (!text.empty()) {
        ++lineNumber;
        std::string_view line = takeLine(text);
        if (line.empty()) continue;
        std::size_t equals = separatorOf(line);
        if (equals == std::string_view::npos) {
            return fail("expected a key, '=' and a game key (as in 'z = h'), found '" +
                        shownBytes(line) + "'");
        }
        std::string_view pressedName = trimBlanks(line.substr(0, equals));
        std::string_view gameName = trimBlanks(line.substr(equals + 1));
        if (pressedName.empty()) return fail("no key before '='");
        std::optional<std::string> pressed = keyFromName(pressedName);
        if (!pressed) return fail("unknown key '" + shownBytes(pressedName) + "'" + names);
        if (*pressed == keys::extended(keys::kScanF1)) {
            return fail("F1 always shows the help; it cannot be mapped");
        }
        if (!keyboardHasKey(*pressed)) {
            return fail("'" + shownBytes(pressedName) +
                        "' is no key of the keyboard (a named key or one printable character)");
        }
        if (auto first = setOnLine.find(*pressed); first != setOnLine.end()) {
            return fail("'" + keyName(*pressed) + "' is mapped twice (first on line " +
                        std::to_string(first->second) + ")");
        }
        if (gameName.empty()) return fail("no game key after '='");
        std::string game;
        if (gameName != "none") {
            std::optional<std::string> key = keyFromName(gameName);
            if (!key) {
                return fail("unknown game key '" + shownBytes(gameName) +
                            "' (game keys are named as in key scripts: " +
                            std::string(kKeyNamesInWords) + "; or none)");
            }
            game = *key;
        }
        setOnLine.emplace(*pressed, lineNumber);
        map.mappings.push_back({*pressed, game});
    }
    return map;
}
