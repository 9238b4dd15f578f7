// moxyl --submit FILE|NAME [--board URL] [--name NAME]: a recording sent to a board, its
// verdict waited for and printed (docs/BOARD.md). The player's name and token on each board
// are kept in board.txt in the user data folder.
#pragma once

#include <optional>
#include <string>

#include "app/folders.h"

struct SubmitOptions {
    std::string what;   // a file, last, a best run, a kept daily game or daily
    std::string board;  // --board, or empty: board.txt's, else the default
    std::string name;   // --name: the name to claim, or empty: the one kept for the board
};

// The exit status: 0 verified, 1 rejected, unreachable or not sent, 2 a wrong address.
int submitCommand(const SubmitOptions& options, const Folders& folders);

// The recording `daily` stands for: the newer of today's kept games of the ride of the day.
std::optional<std::string> todaysDailyRun(const Folders& folders, std::string& error);
