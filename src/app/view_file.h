// The player's view settings, read from view.txt beside the data files (with --user-data,
// in the user data folder); its format is formats/view_file.h.
#pragma once

#include <string>

#include "formats/view_file.h"

// The settings of the file at `path`: the defaults when there is no such file. A file that
// cannot be read or holds a bad line gives the defaults as well, with the cause in `error`
// (otherwise left empty), for the player to read.
ViewSettings loadViewSettings(const std::string& path, std::string& error);
