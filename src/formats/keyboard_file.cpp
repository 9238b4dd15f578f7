/*
 * Turns the text of a keyboard map into a list of key pairs, stopping at the first bad line with a
 * message that carries its number. Each line comes from takeLine already stripped of comment and
 * outer blanks, separatorOf finds the '=' to split it at, and keyFromName turns both names into
 * key strings. The pressed key is checked in full before the game key is looked at, so a line with
 * faults on both sides reports the left one.
 */
#include "formats/keyboard_file.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "formats/text_lines.h"
#include "machine/key_table.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"

namespace {

// Where a line's '=' stands: the first, or the second when the key itself is '='.
std::size_t separatorOf(std::string_view line) {
    if (line.starts_with('=')) {
        std::size_t second = line.find('=', 1);
        // For '= = b' the second '=' is at 2 with only a blank between, so the split falls there
        // and the key is '='. For '= b = c' the text between is 'b', so the first '=' at 0
        // separates and the parser reports a missing key.
        if (second != std::string_view::npos && trimBlanks(line.substr(1, second - 1)).empty()) {
            return second;
        }
    }
    return line.find('=');
}

// "name:line: " and the words of `parts` in order: kept out of line, the message's few
// concatenations are all the parser needs of them.
std::string messageOf(const std::string& name, int line,
                      std::initializer_list<std::string_view> parts) {
    std::string message = name + ":" + std::to_string(line) + ": ";
    for (std::string_view part : parts) message += part;
    return message;
}

}  // namespace

std::optional<KeyboardMap> parseKeyboardMap(std::string_view text, const std::string& name,
                                            std::string& error) {
    KeyboardMap map;
    std::vector<int> lineOf;  // the line of each of map.mappings
    int lineNumber = 0;
    auto fail = [&](std::initializer_list<std::string_view> parts) {
        error = messageOf(name, lineNumber, parts);
        return std::nullopt;
    };
    while (!text.empty()) {
        // Counted before empty lines are skipped, so messages give the line's true place in the
        // file.
        ++lineNumber;
        std::string_view line = takeLine(text);
        if (line.empty()) continue;
        std::size_t equals = separatorOf(line);
        if (equals == std::string_view::npos) {
            return fail({"expected a key, '=' and a game key (as in 'z = h'), found '",
                         shownBytes(line), "'"});
        }
        std::string_view pressedName = trimBlanks(line.substr(0, equals));
        std::string_view gameName = trimBlanks(line.substr(equals + 1));
        if (pressedName.empty()) return fail({"no key before '='"});
        std::optional<std::string> pressed = keyFromName(pressedName);
        if (!pressed) {
            return fail({"unknown key '", shownBytes(pressedName),
                         "' (keys are named as in key scripts: ", kKeyNamesInWords, ")"});
        }
        if (*pressed == keys::extended(keys::kScanF1)) {
            return fail({"F1 always shows the help; it cannot be mapped"});
        }
        if (!keyboardHasKey(*pressed)) {
            return fail({"'", shownBytes(pressedName),
                         "' is no key of the keyboard (a named key or one printable character)"});
        }
        // Keys are compared, not their spellings, so '=' and chr:61 on two lines clash.
        for (std::size_t i = 0; i < map.mappings.size(); ++i) {
            if (map.mappings[i].pressed != *pressed) continue;
            return fail({"'", keyName(*pressed), "' is mapped twice (first on line ",
                         std::to_string(lineOf[i]), ")"});
        }
        if (gameName.empty()) return fail({"no game key after '='"});
        std::string game;
        // 'none' leaves game empty, which is how the map holds a key that types nothing.
        if (gameName != "none") {
            std::optional<std::string> key = keyFromName(gameName);
            if (!key) {
                return fail({"unknown game key '", shownBytes(gameName),
                             "' (game keys are named as in key scripts: ", kKeyNamesInWords,
                             "; or none)"});
            }
            game = std::move(*key);
        }
        map.mappings.push_back({std::move(*pressed), std::move(game)});
        // Grows in step with map.mappings, since the duplicate check reads both with one index.
        lineOf.push_back(lineNumber);
    }
    return map;
}
