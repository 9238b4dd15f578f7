// Lines a hostile recording may hold after a well-formed head, each refused as malformed
// before a retrace is played: `moxyl --verify` refuses them itself, and the board, which
// runs it, must reject them with its reason and stay up.
#pragma once

#include <string>
#include <vector>

struct HostileLine {
    const char* name;
    std::string line;
    const char* mentions;  // what the reason names
};

inline std::vector<HostileLine> hostileLines() {
    using namespace std::string_literals;
    return {
        {"Overflow", "tick 9223372036854775807", "first year"},
        {"FarTick", "t9223372036854775807 enter", "more than a week"},
        {"PastTheWeek", "t36288001 enter", "more than a week"},
        {"EndPastTheWeek", "end 36288001", "more than a week"},
        {"HugeRange", "f5-9999999 space", "too many keys"},
        {"MixedRange", "t5-f9 space", "only for passes"},
        {"Escapes", "\x1b]0;OWNED\x07 a", "\\x1b]0;OWNED\\x07"},
        {"Nul", "t1 a\0b"s, "\\x00"},
        {"Oversize", std::string(70000, '#'), "too large"},
    };
}
