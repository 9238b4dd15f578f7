#include "app/keyboard_file.h"

#include <filesystem>

#include "formats/keyboard_file.h"

KeyboardMap loadPlayersKeyboardMap(const DataFolder& folder, std::string& error) {
    error.clear();
    const std::string shown = folder.shown(kKeyboardFile);
    if (folder.onDisk()) {
        std::error_code ec;
        const auto type = std::filesystem::symlink_status(folder.pathOf(kKeyboardFile), ec).type();
        if (type == std::filesystem::file_type::not_found) return {};
    } else if (!folder.files().contains(kKeyboardFile)) {
        return {};
    }
    std::string why;
    std::optional<KeyboardMap> map;
    if (std::optional<std::string> text = folder.peek(kKeyboardFile, why)) {
        map = parseKeyboardMap(*text, shown, why);
    } else {
        why = shown + ": " + why;
    }
    if (map) return *map;
    error = why + "; the keyboard keeps its default keys";
    return {};
}
