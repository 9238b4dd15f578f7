// The user data folder, where an installed game keeps its records and settings:
// $XDG_DATA_HOME/moxyl, else ~/.local/share/moxyl.
#pragma once

#include <optional>
#include <string>

// The folder for these two environment values (nullptr: unset). An XDG_DATA_HOME
// that is empty or not absolute is ignored, as the XDG rules say; without it a
// HOME that is unset, empty or not absolute is an error, named in `error`.
std::optional<std::string> userDataFolder(const char* xdgDataHome, const char* home, std::string& error);

// Creates the folder of this process's environment where it is missing (new folders
// only for their owner) and the initial data files where they are missing, never
// overwriting. The folder, or nullopt with the cause in `error`.
std::optional<std::string> prepareUserDataFolder(std::string& error);
