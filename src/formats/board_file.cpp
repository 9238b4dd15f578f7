/*
 * Reads and writes the text of board.txt and checks what may go in it. readBoardFile takes each
 * line apart word by word and stops at the first bad one; boardFileText writes the same kinds of
 * entry back. Both rely on the one form of address that boardAddress gives, as players are found
 * and replaced by comparing addresses as plain strings.
 */
#include "formats/board_file.h"

#include <algorithm>

#include "formats/text_lines.h"

namespace {

// The first word of `s` (up to a blank or a tab); `s` moves past it and its blanks.
std::string_view takeWord(std::string_view& s) {
    // `s` must start at the word, as a leading blank would give an empty one. From "player  X Y"
    // this takes "player" and leaves "X Y"; when no blank follows, `s` becomes empty.
    std::size_t end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : trimBlanks(s.substr(end));
    return word;
}

}  // namespace

bool isBoardToken(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
    });
}

bool isKeepableName(std::string_view name) {
    // A '#' would start a comment and a newline would end the entry when the file is read back.
    // The cast lets bytes from 0x80 up, as in UTF-8, pass where char is signed.
    return !name.empty() && trimBlanks(name) == name &&
           std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < ' ' || c == 0x7f || c == '#';
           });
}

std::optional<std::string> boardAddress(std::string_view address, std::string& cause) {
    const bool web = address.starts_with("http://") || address.starts_with("https://");
    const std::size_t host = address.find("://") + 3;
    const bool blank = std::any_of(address.begin(), address.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == 0x7f;
    });
    if (!web || blank || host >= address.size() || address[host] == '/') {
        cause = "'" + std::string(address) +
                "' is not a board's address (http://HOST[:PORT]/ or https://...)";
        return std::nullopt;
    }
    std::string a(address);
    while (a.ends_with("/")) a.pop_back();
    return a + "/";
}

std::optional<BoardSettings> readBoardFile(std::string_view bytes, std::string& cause) {
    BoardSettings settings;
    int number = 0;
    while (!bytes.empty()) {
        ++number;
        std::string_view line = takeLine(bytes);
        if (line.empty()) continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::string_view rest = line;
        std::string_view key = takeWord(rest);
        std::string why;
        if (key == "board") {
            std::optional<std::string> a = boardAddress(takeWord(rest), why);
            if (!a || !rest.empty()) {
                cause = where + (a ? "more than an address after 'board'" : why);
                return std::nullopt;
            }
            // A later 'board' line replaces an earlier one.
            settings.board = *a;
        } else if (key == "player") {
            std::optional<std::string> a = boardAddress(takeWord(rest), why);
            std::string_view token = takeWord(rest);
            if (!a || !isBoardToken(token) || rest.empty()) {
                cause = where + (a ? "'player' takes the board's address, a token and a name"
                                   : why);
                return std::nullopt;
            }
            if (!isKeepableName(rest)) {
                cause = where + "a name with a control character in it";
                return std::nullopt;
            }
            keepPlayer(settings, {*a, std::string(token), std::string(rest)});
        } else {
            cause = where + "'" + std::string(key) + "' is neither 'board' nor 'player'";
            return std::nullopt;
        }
    }
    return settings;
}

std::string boardFileText(const BoardSettings& settings) {
    std::string text =
        "# MOXYL II: the board runs are sent to (moxyl --submit), and the names held on\n"
        "# boards with their tokens. Keep this file to yourself: a token is the name.\n";
    if (!settings.board.empty()) text += "board " + settings.board + "\n";
    for (const BoardPlayer& p : settings.players) {
        text += "player " + p.board + " " + p.token + " " + p.name + "\n";
    }
    return text;
}

const BoardPlayer* playerOn(const BoardSettings& settings, const std::string& board) {
    // The pointer leads into settings.players, so it must not be used after a change such as
    // keepPlayer.
    for (const BoardPlayer& p : settings.players) {
        if (p.board == board) return &p;
    }
    return nullptr;
}

void keepPlayer(BoardSettings& settings, BoardPlayer player) {
    // `player` is a copy, so an entry of settings.players itself may be passed and outlives the
    // erasing. The new entry goes to the end.
    std::erase_if(settings.players, [&](const BoardPlayer& p) { return p.board == player.board; });
    settings.players.push_back(std::move(player));
}
