// The folders a program run knows, each a named value: where it started, the user data
// folder, and the data folder it plays in (one of those, or a copy in memory). Nothing
// of the program goes through the process's current folder.
#pragma once

#include <optional>
#include <string>

#include "machine/data_folder.h"

struct Folders {
    std::string start;                // the folder the program was started in, absolute
    std::optional<std::string> user;  // the user data folder, when this environment has one
    bool playsInUser = false;         // --user-data: the data files are the user data folder's
    // Where the player's own data files are (controller.txt, keyboard.txt, runs.txt, runs/).
    DataFolder home() const {
        return playsInUser ? DataFolder::onDisk(*user) : DataFolder::onDisk(start, "");
    }
};
