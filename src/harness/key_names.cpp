/*
 * Converts between the key texts handed to the machine and the names written in scripts, and
 * formats the lines of a recording. Both directions search one table first and then fall back to a
 * character's own name or a numbered form, so what keyName writes, keyFromName can read. The line
 * builders each add the line end, so their results can be joined as they are.
 */
#include "harness/key_names.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "machine/machine.h"

namespace {

struct NamedKey {
    std::string_view name;
    std::string key;
};

// Built on the first call and shared by both lookups. The function keys rely on consecutive scan
// codes: f10 is kScanF1 + 9.
const std::array<NamedKey, 19>& namedKeys() {
    static const std::array<NamedKey, 19> table{{
        {"space", " "},
        {"enter", keys::plain(keys::kEnter)},
        {"esc", keys::plain(keys::kEscape)},
        {"backspace", keys::plain(keys::kBackspace)},
        {"tab", keys::plain(keys::kTab)},
        {"up", keys::extended(keys::kScanUp)},
        {"down", keys::extended(keys::kScanDown)},
        {"left", keys::extended(keys::kScanLeft)},
        {"right", keys::extended(keys::kScanRight)},
        {"f1", keys::extended(keys::kScanF1)},
        {"f2", keys::extended(keys::kScanF1 + 1)},
        {"f3", keys::extended(keys::kScanF1 + 2)},
        {"f4", keys::extended(keys::kScanF1 + 3)},
        {"f5", keys::extended(keys::kScanF1 + 4)},
        {"f6", keys::extended(keys::kScanF1 + 5)},
        {"f7", keys::extended(keys::kScanF1 + 6)},
        {"f8", keys::extended(keys::kScanF1 + 7)},
        {"f9", keys::extended(keys::kScanF1 + 8)},
        {"f10", keys::extended(keys::kScanF1 + 9)},
    }};
    return table;
}

// Accepts 0 to 255 with nothing after the digits: "35" gives 35, while "256", "-1", "12x" and an
// empty text give nullopt.
std::optional<int> byteNumber(std::string_view digits) {
    int value = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > 255) {
        return std::nullopt;
    }
    return value;
}

// A printable character names itself, except '#', which starts a comment.
bool printableName(char c) { return c > ' ' && c < 127 && c != '#'; }

}  // namespace

// A lone "f" or "t" is that letter's key; the prefixes need a number after them, so "chr:" alone
// is unknown.
std::optional<std::string> keyFromName(std::string_view name) {
    for (const NamedKey& k : namedKeys()) {
        if (k.name == name) return k.key;
    }
    if (name.size() == 1 && printableName(name[0])) return std::string(name);
    if (name.starts_with("chr:")) {
        if (auto n = byteNumber(name.substr(4))) return keys::plain(static_cast<char>(*n));
    }
    if (name.starts_with("ext:")) {
        if (auto n = byteNumber(name.substr(4))) return keys::extended(*n);
    }
    return std::nullopt;
}

std::string keyName(const std::string& key) {
    for (const NamedKey& k : namedKeys()) {
        if (k.key == key) return std::string(k.name);
    }
    if (key.size() == 1 && printableName(key[0])) return key;
    // An extended key is a zero byte followed by its scan code. The unsigned cast keeps a code of
    // 200 from being written as -56.
    if (key.size() == 2 && key[0] == '\0') {
        return "ext:" + std::to_string(static_cast<unsigned char>(key[1]));
    }
    return "chr:" + std::to_string(key.empty() ? 0 : static_cast<unsigned char>(key[0]));
}

std::string formatClock(double seconds) {
    // The fewest decimals that read back as the same double, in plain notation as a clock
    // reads. (Not std::to_chars: the browser build's library has none for reals.)
    std::array<char, 400> text{};
    // For 43200.5, no decimals gives a text that reads back as another number; one decimal gives
    // "43200.5", which matches and is returned.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::snprintf(text.data(), text.size(), "%.*f", decimals, seconds);
        if (std::strtod(text.data(), nullptr) == seconds) return std::string(text.data());
    }
    // Reached by values too small for 17 decimals, such as 1e-20; 17 significant digits bring any
    // finite double back exactly.
    std::snprintf(text.data(), text.size(), "%.17g", seconds);
    return std::string(text.data());
}

std::string seedLine(uint64_t seed) { return "seed " + std::to_string(seed) + "\n"; }

std::string clockLine(double seconds) { return "clock " + formatClock(seconds) + "\n"; }

// Pass 100 with a space key gives "f100 space"; tick 12 with enter gives "t12 enter".
std::string keyLine(bool atPass, int64_t at, const std::string& key) {
    return (atPass ? "f" : "t") + std::to_string(at) + " " + keyName(key) + "\n";
}

std::string tickLine(int64_t tick) {
    return "tick " + std::to_string(tick) + "\n";
}

std::string endLine(int64_t tick) {
    return "end " + std::to_string(tick) + "\n";
}
