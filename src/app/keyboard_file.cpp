#include "app/keyboard_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "formats/keyboard_file.h"

KeyboardMap loadPlayersKeyboardMap(const DataFolder& folder, std::string& error) {
    error.clear();
    const std::string shown = folder.shown(kKeyboardFile);
    // No file, not even a link to none: nothing to say. (A look of the C library's, not
    // std::filesystem's, which would weigh on the browser's page.)
    if (folder.onDisk()) {
        struct stat st {};
        if (::lstat(folder.pathOf(kKeyboardFile).c_str(), &st) != 0 && errno == ENOENT) return {};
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
