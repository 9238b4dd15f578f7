/*
 * Reads a controller map from a file and falls back to the default map whenever none can be had;
 * only an absent file does so without a message.
 */
#include "app/controller_file.h"

#include <array>
#include <cctype>
#include <filesystem>

#include "formats/controller_file.h"
#include "machine/files.h"

ControllerMap loadControllerMap(const std::string& path, std::string& error) {
    error.clear();
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is missing is not taken for an
    // absent file: it goes on to the read below.
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) {
        return defaultControllerMap();
    }
    std::optional<ControllerMap> map;
    std::string why;
    if (std::filesystem::is_directory(path, ec)) {
        why = path + ": is a folder, not a controller map";
    } else if (std::optional<std::string> text = readWholeFile(path, why)) {
        map = parseControllerMap(*text, path, why);
    } else {
        why = path + ": " + why;
    }
    if (map) return *map;
    error = why + "; game controllers keep their default keys";
    return defaultControllerMap();
}

ControllerMap loadPlayersControllerMap(const DataFolder& folder, std::string& error) {
    return loadControllerMap(folder.pathOf(kControllerFile), error);
}
