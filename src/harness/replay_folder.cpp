/*
 * Gives a replay a scratch directory and makes it the current one, so that relative file names
 * resolve there. enter creates it, moves into it and fills it through refill; refill alone works
 * only after enter, which stores the path it needs. The destructor leaves the directory before
 * removing it.
 */
#include "harness/replay_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "machine/files.h"

namespace fs = std::filesystem;

ReplayFolder::~ReplayFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    // Out of the folder before it goes: back where the program was, else into one that stays.
    if (back_.empty() || ::chdir(back_.c_str()) != 0) fs::current_path(fs::temp_directory_path(ec), ec);
    fs::remove_all(path_, ec);
}

bool ReplayFolder::enter(const std::vector<RecordedFile>& files, std::string& error) {
    std::error_code ec;
    back_ = fs::current_path(ec).string();
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    std::string pattern = (temp / "moxyl-replay-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name. path_ is set only
    // after success, so a failure here leaves the destructor nothing to undo.
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = pattern + ": cannot create a folder to replay in: " + std::strerror(errno);
        return false;
    }
    path_ = pattern;
    if (::chdir(path_.c_str()) != 0) {
        error = "cannot enter " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return refill(files, error);
}

bool ReplayFolder::refill(const std::vector<RecordedFile>& files, std::string& error) {
    // Removing the known names first also clears files that an earlier replay created and `files`
    // lacks.
    for (const std::string& name : recordedFileNames()) {
        std::error_code ec;
        fs::remove(fs::path(path_) / name, ec);
    }
    for (const RecordedFile& f : files) {
        std::string cause;
        if (!saveFileAtomically((fs::path(path_) / f.name).string(), f.bytes, cause)) {
            error = path_ + "/" + f.name + ": " + cause;
            return false;
        }
    }
    return true;
}
