// The user data folder, where an installed game keeps its records and settings:
// $XDG_DATA_HOME/moxyl, else ~/.local/share/moxyl.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"

// The folder for these two environment values (nullptr: unset). An XDG_DATA_HOME
// that is empty or not absolute is ignored, as the XDG rules say; without it a
// HOME that is unset, empty or not absolute is an error, named in `error`.
std::optional<std::string> userDataFolder(const char* xdgDataHome, const char* home, std::string& error);

// Creates the folder of this process's environment where it is missing (new
// folders only for their owner), creates the initial data files where they are
// missing, never overwriting, and makes it the current folder. False with the
// cause in `error`.
bool enterUserDataFolder(std::string& error);

// Makes the files named on the command line absolute, so that they still mean
// the folder the program was started in once it has moved to another.
void anchorCommandLineFiles(CommandLine& line);
