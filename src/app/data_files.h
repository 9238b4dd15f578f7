// The data files of a fresh install.
#pragma once

#include <string>
#include <vector>

// Creates bikehigh.sco and rqvtpz.ini in the current folder where they are
// missing, never overwriting; says what it did. Returns the exit status.
int initDataFiles();

// The same without a word: appends the names it created to `created`; false,
// with the file and the cause in `error`, at the first that cannot be made.
bool createMissingDataFiles(std::vector<std::string>& created, std::string& error);

// Removes what saves of the two files left behind in a crash (temporary files old enough
// that no copy of the game can still be writing them).
void removeStaleSaves();
