#include "app/stale_files.h"

#include <filesystem>
#include <string>

#include "app/data_files.h"
#include "harness/recorded_files.h"
#include "harness/run_keeper.h"
#include "machine/files.h"
#include "machine/leftovers.h"

namespace fs = std::filesystem;

namespace {

// A save's temporary name of a kept run: NAME.keys.tmp-XXXXXX.
bool isKeptRunSave(const std::string& name) {
    const std::size_t mark = name.rfind(".keys.tmp-");
    return mark != std::string::npos &&
           isTemporaryNameOf(name, name.substr(0, mark + std::string(".keys").size()));
}

// What earlier versions put in a replay folder: the two data files and their saves.
bool isReplayFolderFile(const std::string& name) {
    for (const std::string& file : recordedFileNames()) {
        if (name == file || isTemporaryNameOf(name, file)) return true;
    }
    return false;
}

}  // namespace

void removeStaleLeftovers(const Folders& folders, const std::vector<ClipRequest>& clips) {
    removeStaleSaves(folders.home());
    // The kept runs are the user data folder's, whichever folder the game plays in.
    if (folders.user) {
        const fs::path user = *folders.user;
        removeStaleTemporaryFiles((user / kRunsSettingsFile).string());
        removeStaleFiles((user / kRunsFolder).string(), isKeptRunSave);
    }

    removeStaleClipFiles(folders.start);
    for (const ClipRequest& clip : clips) {
        const fs::path file = fs::path(folders.start) / clip.file;
        removeStaleClipFiles(file.parent_path().string(), file.filename().string());
    }

    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (!ec) {
        removeStaleFolders(
            temp.string(),
            [](const std::string& name) { return isPrefixAndSixLetters(name, "moxyl-replay-"); },
            isReplayFolderFile);
    }
}
