// board.txt in the user data folder: the address of the board runs are sent to, and the
// names this player holds on boards, each with its token. One entry a line, '#' a comment:
//   board http://127.0.0.1:8080/
//   player http://127.0.0.1:8080/ TOKEN NAME
// A token is sent only to the board that gave it; NAME is the rest of the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr const char* kBoardFile = "board.txt";
// The address a board started by `make board` serves on.
constexpr const char* kDefaultBoard = "http://127.0.0.1:8080/";

struct BoardPlayer {
    std::string board;  // the address, as boardAddress() gives it
    std::string token;
    std::string name;
};

struct BoardSettings {
    std::string board;  // empty: the default
    std::vector<BoardPlayer> players;
};

// The settings of the file's bytes; nullopt with the line and why in `cause` for a line
// that is none of the entries, or an entry without its parts.
std::optional<BoardSettings> readBoardFile(std::string_view bytes, std::string& cause);
// The file's bytes, with a comment saying what it is.
std::string boardFileText(const BoardSettings& settings);

// `address` as the file keeps it: with one '/' at its end. nullopt, with why in `cause`,
// for anything but an http:// or https:// address without blanks.
std::optional<std::string> boardAddress(std::string_view address, std::string& cause);

// Whether the file can keep `token` (URL-safe characters and base64's) and `name` (no
// control character, no '#', not blank at either end) as they are.
bool isBoardToken(std::string_view token);
bool isKeepableName(std::string_view name);

// The player held on `board`, if any.
const BoardPlayer* playerOn(const BoardSettings& settings, const std::string& board);
// Keeps `player` as the one held on its board, in place of any before it.
void keepPlayer(BoardSettings& settings, BoardPlayer player);
