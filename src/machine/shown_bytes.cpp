#include "machine/shown_bytes.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 character at the start of `s` that a terminal shows
// as a character, or 0: a byte that begins none, an overlong or a surrogate, a C1 control,
// or a mark that reverses the direction of the text after it.
std::size_t showableCharacter(std::string_view s) {
    const auto byte = [&s](std::size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    std::size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    if (code <= 0x9f) return 0;  // C1 controls
    if ((code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069)) return 0;
    if (code == 0x2028 || code == 0x2029) return 0;  // line and paragraph breaks
    return length;
}

}  // namespace

std::string shownBytes(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto c = static_cast<uint8_t>(bytes.front());
        if (c == '\\') {
            shown += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else if (std::size_t n = showableCharacter(bytes)) {
            shown.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
            continue;
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
        bytes.remove_prefix(1);
    }
    return shown;
}
