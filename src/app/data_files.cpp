/*
 * Puts fresh records and settings files in the current folder and clears away leftovers of earlier
 * saves. The talkative and the silent way of creating them share one helper and differ in how they
 * report and in what they do after a failure.
 */
#include "app/data_files.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "machine/files.h"
#include "screens/options.h"
#include "screens/records.h"

namespace {

enum class Made { alreadyThere, created, failed };

Made createIfMissing(const std::string& name, const std::string& bytes, std::string& error) {
    std::error_code ec;
    // Existence alone decides: an empty or damaged file is kept as well.
    if (std::filesystem::exists(name, ec)) return Made::alreadyThere;
    return saveFileAtomically(name, bytes, error) ? Made::created : Made::failed;
}

// A file already there counts as success, so repeating --init ends with 0.
int reportCreateIfMissing(const std::string& name, const std::string& bytes) {
    std::string error;
    switch (createIfMissing(name, bytes, error)) {
        case Made::alreadyThere:
            std::cout << name << ": already there, left as it is\n";
            return 0;
        case Made::created:
            std::cout << name << ": created\n";
            return 0;
        case Made::failed:
            break;
    }
    printError("--init: " + name + ": " + error);
    return 1;
}

}  // namespace

// The settings file is tried even when the records file failed; either failure gives status 1.
int initDataFiles() {
    int status = reportCreateIfMissing(kRecordsFile, freshRecordsFile());
    int settings = reportCreateIfMissing(kSettingsFile, freshSettingsFile());
    return status != 0 ? status : settings;
}

// Stops at the first failure, so if the records file fails the settings file is not tried. Names
// already appended stay in `created`.
bool createMissingDataFiles(std::vector<std::string>& created, std::string& error) {
    const std::pair<const char*, std::string> files[] = {{kRecordsFile, freshRecordsFile()},
                                                         {kSettingsFile, freshSettingsFile()}};
    for (const auto& [name, bytes] : files) {
        std::string cause;
        switch (createIfMissing(name, bytes, cause)) {
            case Made::alreadyThere:
                break;
            case Made::created:
                created.emplace_back(name);
                break;
            case Made::failed:
                error = std::string(name) + ": " + cause;
                return false;
        }
    }
    return true;
}

// The names are relative, so this works on whichever folder is current when it is called.
void removeStaleSaves() {
    removeStaleTemporaryFiles(kRecordsFile);
    removeStaleTemporaryFiles(kSettingsFile);
}
