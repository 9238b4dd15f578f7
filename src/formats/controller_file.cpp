/*
 * Turns the text of a controller map into a map, starting from the default one so that controls
 * not mentioned keep their keys. Lines are applied one at a time, and the first bad one ends the
 * parse with its number in the error. The map being built is a local, so no half-applied map
 * reaches the caller.
 */
#include "formats/controller_file.h"

#include <array>
#include <cctype>

#include "formats/text_lines.h"
#include "machine/key_table.h"
#include "machine/shown_bytes.h"

namespace {

std::string allControlNames() {
    std::string names;
    for (std::size_t i = 0; i < kControllerControls; ++i) {
        names +=
            (i ? ", " : "") + std::string(controllerControlName(static_cast<ControllerControl>(i)));
    }
    return names;
}

}  // namespace

std::optional<ControllerMap> parseControllerMap(std::string_view text, const std::string& name,
                                                std::string& error) {
    ControllerMap map = defaultControllerMap();
    // The line each control was set on; 0 means not yet, as lines count from 1.
    std::array<int, kControllerControls> setOnLine{};
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::string_view line = takeLine(text);
        if (line.empty()) continue;
        // Only the first '=' divides the line; a later one stays in the key's name.
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail("expected a control, '=' and a key (as in 'a = space'), found '" +
                        shownBytes(line) + "'");
        }
        std::string_view controlName = trimBlanks(line.substr(0, equals));
        std::string_view keyName = trimBlanks(line.substr(equals + 1));
        if (controlName.empty()) return fail("no control before '='");
        std::optional<ControllerControl> control = controllerControlNamed(controlName);
        if (!control) {
            // Lowered so that "Guide" and "GUIDE" also get their own explanation instead of the
            // list of controls.
            std::string lower(controlName);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "guide") {
                return fail("the Guide button always pauses the game; it cannot be mapped");
            }
            return fail("unknown control '" + shownBytes(controlName) + "' (the controls are " +
                        allControlNames() + ")");
        }
        auto index = static_cast<std::size_t>(*control);
        // Tested before the key is looked at, so a second line for a control is reported as a
        // repeat even when its key is missing or unknown.
        if (setOnLine[index] != 0) {
            return fail("'" + std::string(controllerControlName(*control)) +
                        "' is mapped twice (first on line " + std::to_string(setOnLine[index]) +
                        ")");
        }
        if (keyName.empty()) return fail("no key after '='");
        if (keyName == "none") {
            // An empty string, in place of the default key, stands for typing nothing.
            map.keys[index].clear();
        } else if (std::optional<std::string> key = keyFromName(keyName)) {
            map.keys[index] = *key;
        } else {
            return fail("unknown key '" + shownBytes(keyName) +
                        "' (keys are named as in key scripts: " + std::string(kKeyNamesInWords) +
                        "; or none)");
        }
        setOnLine[index] = lineNumber;
    }
    return map;
}

