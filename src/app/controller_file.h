// The player's own controller map, read from controller.txt beside the data files (with
// --user-data, in the user data folder); its format is formats/controller_file.h.
#pragma once

#include <string>

#include "formats/controller_file.h"
#include "machine/controller_map.h"
#include "machine/data_folder.h"

// The map of the file at `path`: the default when there is no such file. A file that
// cannot be read or holds a bad line gives the default as well, with the cause in
// `error` (otherwise left empty), for the player to read.
ControllerMap loadControllerMap(const std::string& path, std::string& error);
// The map of controller.txt in the data folder `folder`, which a message names in full.
ControllerMap loadPlayersControllerMap(const DataFolder& folder, std::string& error);
