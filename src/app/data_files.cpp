/*
 * Creates the records and settings files where they are missing and clears out what their
 * interrupted saves left. Both ways of creating go through createIfMissing, which tells a file
 * already there from one just made and from a failure. initDataFiles prints each outcome and tries
 * both files, while createMissingDataFiles prints nothing and stops at the first failure.
 */
#include "app/data_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "formats/records_file.h"
#include "formats/settings_file.h"
#include "machine/files.h"
#include "machine/machine.h"

namespace {

enum class Made { alreadyThere, created, failed };

Made createIfMissing(const DataFolder& folder, const std::string& name, const std::string& bytes,
                     std::string& error) {
    const std::string path = folder.pathOf(name);
    // stat(), as the rest of the data files' handling: std::filesystem would bring its
    // library into the browser's game module for this one question.
    struct stat st {};
    // Whatever has this name counts as there, even a folder. Any failure of stat(), not just a
    // missing file, leads on to the save, whose error is then the one reported.
    if (::stat(path.c_str(), &st) == 0) return Made::alreadyThere;
    return saveFileAtomically(path, bytes, error) ? Made::created : Made::failed;
}

int reportCreateIfMissing(const DataFolder& folder, const std::string& name,
                          const std::string& bytes) {
    std::string error;
    const std::string shown = folder.shown(name);
    switch (createIfMissing(folder, name, bytes, error)) {
        case Made::alreadyThere:
            std::printf("%s: already there, left as it is\n", shown.c_str());
            return 0;
        case Made::created:
            std::printf("%s: created\n", shown.c_str());
            return 0;
        case Made::failed:
            break;
    }
    printError("--init: " + shown + ": " + error);
    return 1;
}

}  // namespace

int initDataFiles(const DataFolder& folder) {
    int status = reportCreateIfMissing(folder, kRecordsFile, freshRecordsFile());
    // Tried even when the records file failed, so one run reports on both; a failure of either
    // makes the status 1.
    int settings = reportCreateIfMissing(folder, kSettingsFile, freshSettingsFile());
    return status != 0 ? status : settings;
}

bool createMissingDataFiles(const DataFolder& folder, std::vector<std::string>& created,
                            std::string& error) {
    const std::pair<const char*, std::string> files[] = {{kRecordsFile, freshRecordsFile()},
                                                         {kSettingsFile, freshSettingsFile()}};
    for (const auto& [name, bytes] : files) {
        std::string cause;
        switch (createIfMissing(folder, name, bytes, cause)) {
            case Made::alreadyThere:
                break;
            case Made::created:
                // The name stays in the list if the next file fails, because this one is already
                // on disk.
                created.emplace_back(name);
                break;
            case Made::failed:
                error = folder.shown(name) + ": " + cause;
                return false;
        }
    }
    return true;
}

void removeStaleSaves(const DataFolder& folder) {
    removeStaleTemporaryFiles(folder.pathOf(kRecordsFile));
    removeStaleTemporaryFiles(folder.pathOf(kSettingsFile));
}
