// The temporary files that saves left in a folder, by the game's own pattern.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "machine/files.h"

// The names in `dir` that a save of `file` uses for its temporary files.
inline std::vector<std::string> temporaryFilesIn(const std::filesystem::path& dir,
                                                 const std::string& file) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (isTemporaryNameOf(name, file)) found.push_back(name);
    }
    return found;
}
