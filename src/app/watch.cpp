/*
 * Resolves what the user asks to watch into a path, and collects the data files to replay it with.
 * findRecording tells reserved names, looked up among the kept runs, from plain paths.
 * filesForReplay takes each data file from the recording first and from the fallback folder
 * second.
 */
#include "app/watch.h"

#include <filesystem>

#include "app/user_data.h"
#include "harness/run_keeper.h"
#include "machine/files.h"

namespace fs = std::filesystem;

std::optional<std::string> findRecording(const std::string& what, bool& fromRuns,
                                         std::string& error) {
    fromRuns = false;
    // Reserved names win over files: `last` means the newest run even if the current folder holds
    // a file called last, which ./last still reaches.
    bool named = what == "last";
    for (const std::string& name : bestRunNames()) named = named || what == name;
    if (!named) {
        std::error_code ec;
        // Existence is not checked here, so a mistyped file name comes back as a path.
        fs::path absolute = fs::absolute(what, ec);
        if (ec) {
            error = what + ": " + ec.message();
            return std::nullopt;
        }
        return absolute.string();
    }
    std::optional<std::string> folder =
        userDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
    if (!folder) return std::nullopt;
    // Set before the lookups, so it is true even when they find nothing.
    fromRuns = true;
    std::string runs = (fs::path(*folder) / kRunsFolder).string();
    if (what == "last") {
        std::vector<std::string> kept = keptRuns(runs);
        if (kept.empty()) {
            error =
                runs +
                ": no recording of a game yet (games are recorded when played with --user-data)";
            return std::nullopt;
        }
        return kept.back();
    }
    std::string path = (fs::path(runs) / (what + ".keys")).string();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = path + ": no such best run yet";
        return std::nullopt;
    }
    return path;
}

std::vector<RecordedFile> filesForReplay(const std::vector<RecordedFile>& recorded,
                                         const std::string& fallbackFolder) {
    std::vector<RecordedFile> files;
    // The result follows the order of this list, and recorded files under other names are dropped.
    for (const std::string& name : recordedFileNames()) {
        bool found = false;
        for (const RecordedFile& f : recorded) {
            if (f.name == name) {
                files.push_back(f);
                found = true;
            }
        }
        if (found) continue;
        std::string error;
        std::optional<std::string> bytes =
            readWholeFile((fs::path(fallbackFolder) / name).string(), error);
        // A file found in neither place is left out, so the result can be shorter than the list of
        // names.
        if (bytes) files.push_back({name, std::move(*bytes)});
    }
    return files;
}
