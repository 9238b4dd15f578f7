// What moxyl --submit asks of a board (docs/BOARD.md): a name claimed, a run sent, its
// verdict waited for. Each step gives what it got, or why it got nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "formats/board_file.h"

// POST /api/v1/players: the name claimed and its token; nullopt with why in `error` (the
// board's own words for a name it refuses, or why it could not be asked).
std::optional<BoardPlayer> claimName(const std::string& board, const std::string& name,
                                     std::string& error);

struct SentRun {
    std::optional<int64_t> id;  // none: not taken, and `error` says why
    std::string error;
    bool badToken = false;      // the board does not know the token (401)
};
// POST /api/v1/runs with the recording.
SentRun sendRun(const std::string& board, const std::string& token,
                const std::string& recording);

struct RunVerdict {
    bool verified = false;
    std::string line;  // what to print: the verdict and what it found, or why there is none
};
// Asks GET /api/v1/runs/ID every half second until it is verified or rejected, for at most
// `maxSeconds`; `progress` is told the state and the seconds waited at each answer.
RunVerdict waitForRun(const std::string& board, int64_t id, int maxSeconds,
                      const std::function<void(const std::string&, int)>& progress);
