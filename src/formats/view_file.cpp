/*
 * Reads the view settings line by line, starting from the defaults and giving up at the first line
 * it cannot accept. A text with no entries is valid and yields the defaults.
 */
#include "formats/view_file.h"

#include "formats/text_lines.h"
#include "machine/shown_bytes.h"

std::optional<ViewSettings> parseViewSettings(std::string_view text, const std::string& name,
                                              std::string& error) {
    ViewSettings view;
    // contrastLine stays 0 until a value is accepted; line numbers start at 1, so 0 can mean not
    // set yet.
    int lineNumber = 0, contrastLine = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::string_view line = takeLine(text);
        if (line.empty()) continue;
        const std::size_t blank = line.find_first_of(" \t");
        const std::string_view setting = line.substr(0, blank);
        // A lone 'contrast' has no blank, and substr at npos would throw; its empty value is
        // refused below as neither on nor off.
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(blank));
        if (setting != "contrast") {
            return fail("unknown setting '" + shownBytes(setting) +
                        "' (the setting is: contrast on|off)");
        }
        if (contrastLine != 0) {
            return fail("'contrast' is set twice (first on line " + std::to_string(contrastLine) +
                        ")");
        }
        if (value == "on") {
            view.contrast = true;
        } else if (value == "off") {
            view.contrast = false;
        } else {
            return fail("expected 'contrast on' or 'contrast off', found '" + shownBytes(line) +
                        "'");
        }
        contrastLine = lineNumber;
    }
    return view;
}
