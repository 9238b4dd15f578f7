/*
 * Creates the records and settings files where they are missing, leaves existing ones alone, and
 * reports each outcome on the console.
 */
#include "game/data_files.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "frontend/options.h"
#include "frontend/records.h"
#include "gfx/files.h"

namespace {

int createIfMissing(const std::string& name, const std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
        std::cout << name << ": already there, left as it is\n";
        return 0;
    }
    std::string error;
    if (!saveFileAtomically(name, bytes, error)) {
        std::cerr << "moxyl --init: " << name << ": " << error << '\n';
        return 1;
    }
    std::cout << name << ": created\n";
    return 0;
}

}  // namespace

int initDataFiles() {
    int status = createIfMissing(kRecordsFile, freshRecordsFile());
    int settings = createIfMissing(kSettingsFile, freshSettingsFile());
    // Both files are tried even when the first fails, so one run reports on both; either failure
    // makes the status 1.
    return status != 0 ? status : settings;
}
