// The player's view settings: a small text file beside the data files (with --user-data,
// in the user data folder), for what a display shows and never for the game's rules:
//
//   # the readable-contrast view
//   contrast on
//
// A line it leaves out keeps its default (off).
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr const char* kViewFile = "view.txt";

struct ViewSettings {
    bool contrast = false;
    bool operator==(const ViewSettings&) const = default;
};

// The settings of `text`, or nullopt with "name:line: what is wrong" in `error`.
std::optional<ViewSettings> parseViewSettings(std::string_view text, const std::string& name,
                                              std::string& error);
