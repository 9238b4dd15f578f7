/*
 * Finds the user data folder from the environment, creates it and fills in its missing data files.
 * prepareUserDataFolder goes through these steps in order and stops at the first that fails,
 * passing its cause on in the error.
 */
#include "app/user_data.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/data_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "moxyl";

// An empty value fails as well, since its first character is the terminator.
bool usable(const char* value) { return value != nullptr && value[0] == '/'; }

// Creates each missing folder of `path`, the new ones readable by their owner alone.
bool createFolders(const fs::path& path, std::string& error) {
    fs::path walked;
    for (const fs::path& part : path) {
        walked /= part;
        // Folders already there, from the root down, give EEXIST and keep their own mode. A plain
        // file gives EEXIST too, which is why the whole path is checked after the loop.
        if (::mkdir(walked.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = "cannot create " + walked.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        error = path.string() + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> userDataFolder(const char* xdgDataHome, const char* home, std::string& error) {
    // A usable XDG_DATA_HOME settles it, so HOME is then not even looked at.
    if (usable(xdgDataHome)) return (fs::path(xdgDataHome) / kFolderName).lexically_normal().string();
    if (home == nullptr || home[0] == '\0') {
        error = "HOME is not set, so there is no user data folder (set HOME, or XDG_DATA_HOME to an absolute path)";
        return std::nullopt;
    }
    if (!usable(home)) {
        error = std::string("HOME (") + home + ") is not an absolute path, so there is no user data folder";
        return std::nullopt;
    }
    return (fs::path(home) / ".local" / "share" / kFolderName).lexically_normal().string();
}

std::optional<std::string> prepareUserDataFolder(std::string& error) {
    std::optional<std::string> folder =
        userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
    // Without a folder, createFolders is skipped and the error from userDataFolder stands.
    if (!folder || !createFolders(*folder, error)) return std::nullopt;
    std::vector<std::string> created;
    if (!createMissingDataFiles(DataFolder::onDisk(*folder), created, error)) {
        error = "in " + *folder + ": " + error;
        return std::nullopt;
    }
    return folder;
}
