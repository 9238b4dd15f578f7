// The player's own keyboard map, read from keyboard.txt beside the data files (with
// --user-data, in the user data folder; in the browser, in the page's storage); its
// format is formats/keyboard_file.h.
#pragma once

#include <string>

#include "machine/data_folder.h"
#include "machine/keyboard_map.h"

// The map of keyboard.txt in `folder`: the default when there is no such file. A file
// that cannot be read or holds a bad line gives the default as well, with the cause in
// `error` (otherwise left empty), naming the file as the folder shows it.
KeyboardMap loadPlayersKeyboardMap(const DataFolder& folder, std::string& error);
