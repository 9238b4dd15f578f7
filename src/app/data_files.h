// The data files of a fresh install.
#pragma once

#include <string>
#include <vector>

#include "machine/data_folder.h"

// Creates bikehigh.sco and rqvtpz.ini in `folder` (on disk) where they are missing, never
// overwriting; says what it did. Returns the exit status.
int initDataFiles(const DataFolder& folder);

// The same without a word: appends the names it created to `created`; false,
// with the file and the cause in `error`, at the first that cannot be made.
bool createMissingDataFiles(const DataFolder& folder, std::vector<std::string>& created,
                            std::string& error);

// Removes what saves of the two files in `folder` left behind in a crash (temporary files
// old enough that no copy of the game can still be writing them).
void removeStaleSaves(const DataFolder& folder);
