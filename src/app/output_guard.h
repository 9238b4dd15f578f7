// The harness's outputs (--record, --trace, --shot) never write over the game's own
// data files: writing the recording to bikehigh.sco would empty the records before the
// game had read them.
#pragma once

#include <string>

#include "app/command_line.h"

// False, with one line naming the option, the file and why in `error`, when an output
// names the records or the settings file of the current folder: the same file (by device
// and inode, through any link), or the same place when that file does not exist yet.
bool outputsSpareDataFiles(const CommandLine& line, std::string& error);
