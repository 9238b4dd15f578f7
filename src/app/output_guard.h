// The harness's outputs (--record, --trace, --shot, --clip) never write over a file the
// game reads or saves: writing the recording to bikehigh.sco would empty the records
// before the game had read them.
#pragma once

#include <string>

#include "app/command_line.h"
#include "app/folders.h"

// False, with one line naming the option, the file and why in `error`, when an output
// names a data file (records, settings, controller map, keyboard map, runs setting) of the
// start folder or of the user data folder, or `played` (the script or recording this run
// plays): the same file (by device and inode, through any link), or the same place when
// that file does not exist yet.
bool outputsSpareDataFiles(const CommandLine& line, const Folders& folders,
                           const std::string& played, std::string& error);
