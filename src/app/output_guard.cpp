/*
 * Refuses a command line when an output it asks for would land on a file the game reads.
 * guardedFiles lists the data files of the start folder and, if there is one, the user folder,
 * plus any recording being played; outputsSpareDataFiles then holds the outputs against that list.
 * Two paths clash when they reach one existing file or resolve to one place, and the first clash
 * ends the check with its message. Files are only examined here, so the check has to come before
 * the outputs are opened.
 */
#include "app/output_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "formats/controller_file.h"
#include "formats/keyboard_file.h"
#include "formats/records_file.h"
#include "formats/settings_file.h"
#include "harness/run_keeper.h"

namespace fs = std::filesystem;

namespace {

// A file the run may read or save, and what a message calls it.
struct Guarded {
    std::string path;
    std::string what;
    std::string shown;  // as a message names it
    bool saved = true;  // the game saves it as well as reads it
    fs::path place;  // absolute, with the links of its existing part followed
    bool exists = false;
    // Meaningful only when exists is true.
    struct stat st {};
};

fs::path placeOf(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return fs::path(path).lexically_normal();
    // Works for a file not yet there: if /a/link leads to /b, then /a/link/new becomes /b/new.
    fs::path place = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : place;
}

Guarded guarded(std::string path, std::string what, std::string shown) {
    Guarded g;
    g.path = std::move(path);
    g.what = std::move(what);
    g.shown = std::move(shown);
    g.place = placeOf(g.path);
    // stat follows links, so a link takes the identity of its target; a dangling one counts as
    // missing.
    g.exists = ::stat(g.path.c_str(), &g.st) == 0;
    return g;
}

std::vector<Guarded> guardedFiles(const Folders& folders, const std::string& played) {
    const std::pair<const char*, const char*> names[] = {
        {kRecordsFile, "the records file"},
        {kSettingsFile, "the settings file"},
        {kControllerFile, "the controller map"},
        {kKeyboardFile, "the keyboard map"},
        {kRunsSettingsFile, "the setting of the kept runs"}};
    std::vector<std::string> places{folders.start};
    if (folders.user) places.push_back(*folders.user);
    std::vector<Guarded> files;
    for (const std::string& folder : places) {
        for (const auto& [name, what] : names) {
            const std::string path = (fs::path(folder) / name).string();
            // The start folder's files as the player names them.
            files.push_back(guarded(path, what, folder == folders.start ? name : path));
        }
    }
    if (!played.empty()) {
        files.push_back(guarded(played, "the recording this run plays", played));
        // A played recording is only read, so the message leaves out "and saves".
        files.back().saved = false;
    }
    return files;
}

}  // namespace

bool outputsSpareDataFiles(const CommandLine& line, const Folders& folders,
                           const std::string& played, std::string& error) {
    const std::vector<Guarded> data = guardedFiles(folders, played);
    std::vector<std::pair<std::string, std::string>> outputs;  // option, file
    if (!line.record.empty()) outputs.emplace_back("--record", line.record);
    if (!line.trace.empty()) outputs.emplace_back("--trace", line.trace);
    for (const ShotRequest& shot : line.shots) outputs.emplace_back("--shot", shot.file);
    for (const ClipRequest& clip : line.clips) outputs.emplace_back("--clip", clip.file);
    for (const auto& [option, file] : outputs) {
        // An absolute file replaces the start folder in this join, while a relative one is placed
        // under it.
        const std::string path = (fs::path(folders.start) / file).string();
        struct stat st {};
        const bool exists = ::stat(path.c_str(), &st) == 0;
        const fs::path place = placeOf(path);
        for (const Guarded& d : data) {
            // Both files must exist before their numbers are compared: two missing files could
            // otherwise match on zeroed fields. Hard links are caught here too, though their
            // places differ.
            const bool sameFile =
                exists && d.exists && st.st_dev == d.st.st_dev && st.st_ino == d.st.st_ino;
            if (sameFile || place == d.place) {
                error = option + " " + file + ": that is " + d.what + " (" + d.shown +
                        "), which the game reads" + (d.saved ? " and saves" : "") +
                        "; name another file";
                return false;
            }
        }
    }
    return true;
}
