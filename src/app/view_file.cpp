/*
 * Reads the view settings in one pass, and turns a path that is a folder, a failed read or a bad
 * line into the defaults plus one message.
 */
#include "app/view_file.h"

#include <filesystem>

#include "machine/files.h"

ViewSettings loadViewSettings(const std::string& path, std::string& error) {
    error.clear();
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling link does not count as a missing
    // file and goes on to the read below.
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
