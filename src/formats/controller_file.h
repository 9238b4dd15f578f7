// The controller map's file controller.txt as text: one `control = key` a line, '#'
// comments, keys named as in key scripts, `none` for a control that types nothing:
//
//   # A brakes and B gives gas
//   a = b
//   b = space
//   dpup = up
//   touchpad = none
//
// Controls the file leaves out keep their default keys.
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
