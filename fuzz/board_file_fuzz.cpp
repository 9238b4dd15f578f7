// Any bytes as board.txt: read as a board and its players or refused with the line and why,
// and what is written of a file read reads back the same.
#include "formats/board_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string cause;
    std::optional<BoardSettings> s =
        readBoardFile({reinterpret_cast<const char*>(data), size}, cause);
    if (!s) {
        FUZZ_CHECK(cause.starts_with("line "), "a refused board.txt names the line");
        return 0;
    }
    for (const BoardPlayer& p : s->players) {
        FUZZ_CHECK(isBoardToken(p.token) && isKeepableName(p.name) && p.board.ends_with("/"),
                   "every player read is one the file can keep");
    }
    std::optional<BoardSettings> back = readBoardFile(boardFileText(*s), cause);
    FUZZ_CHECK(back.has_value(), "the file written of a file read reads back");
    FUZZ_CHECK(back->board == s->board && back->players.size() == s->players.size(),
               "written settings read back the same");
    for (std::size_t i = 0; i < s->players.size(); ++i) {
        const BoardPlayer& a = s->players[i];
        const BoardPlayer& b = back->players[i];
        FUZZ_CHECK(a.board == b.board && a.token == b.token && a.name == b.name,
                   "each player reads back the same");
    }
    return 0;
}
