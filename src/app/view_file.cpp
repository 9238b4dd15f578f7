#include "app/view_file.h"

#include <filesystem>

#include "harness/key_script.h"
#include "machine/files.h"

std::optional<ViewSettings> parseViewSettings(std::string_view text, const std::string& name,
                                              std::string& error) {
    ViewSettings view;
    int lineNumber = 0, contrastLine = 0;
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::string_view line = takeScriptLine(text);
        if (line.empty()) continue;
        const std::size_t blank = line.find_first_of(" \t");
        const std::string_view setting = line.substr(0, blank);
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view() : trimBlanks(line.substr(blank));
        if (setting != "contrast") {
            return fail("unknown setting '" + std::string(setting) +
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
            return fail("expected 'contrast on' or 'contrast off', found '" + std::string(line) +
                        "'");
        }
        contrastLine = lineNumber;
    }
    return view;
}

ViewSettings loadViewSettings(const std::string& path, std::string& error) {
    error.clear();
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
        return {};
    }
    std::optional<ViewSettings> view;
    std::string why;
    if (std::filesystem::is_directory(path, ec)) {
        why = path + ": is a folder, not the view settings";
    } else if (std::optional<std::string> text = readWholeFile(path, why)) {
        view = parseViewSettings(*text, path, why);
    } else {
        why = path + ": " + why;
    }
    if (view) return *view;
    error = why + "; the view keeps its defaults";
    return {};
}
