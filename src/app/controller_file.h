// The player's own controller map: a small text file beside the data files (with
// --user-data, in the user data folder), one control a line:
//
//   # A brakes and B gives gas
//   a = b
//   b = space
//   dpup = up
//   touchpad = none
//
// Controls the file leaves out keep their default keys; the keys are named as in key
// scripts, and `none` makes a control type nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/controller_map.h"

constexpr const char* kControllerFile = "controller.txt";

// The default map with the lines of `text` applied, or nullopt with "name:line: what is
// wrong" in `error`.
std::optional<ControllerMap> parseControllerMap(std::string_view text, const std::string& name,
                                                std::string& error);

// The map of the file at `path`: the default when there is no such file. A file that
// cannot be read or holds a bad line gives the default as well, with the cause in
// `error` (otherwise left empty), for the player to read.
ControllerMap loadControllerMap(const std::string& path, std::string& error);
// The map of controller.txt in the current folder, which a message names in full.
ControllerMap loadPlayersControllerMap(std::string& error);
