// A player's name: letters, digits, space, '_' and '-', 3 to 16 characters after NFKC
// normalisation, unique without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace board {

struct PlayerName {
    bool ok = false;
    std::string name;   // NFKC, UTF-8: what the board shows
    std::string key;    // NFKC case-folded: what makes two names the same
    std::string error;  // why not, for the player
};

PlayerName checkPlayerName(std::string_view utf8);

}  // namespace board
