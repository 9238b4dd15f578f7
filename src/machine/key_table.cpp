/*
 * Translates key names to key texts and back through one compile-time table, which both directions
 * search first. What the table lacks falls to rules: a printable character is its own name, and
 * chr:N and ext:N spell other single bytes and extended keys by number. Both directions share the
 * same printable test, so a name written by one reads back through the other.
 */
#include "machine/key_table.h"

#include <array>
#include <charconv>

#include "machine/machine.h"

namespace {

using namespace std::string_view_literals;

// Key texts as string_view literals: the extended keys hold a 0 byte.
constexpr std::array<NamedKey, 19> kNamedKeys{{
    {"space", " ", "Space", " "},
    {"enter", "\r", "Return", "Enter"},
    {"esc", "\x1b", "Escape", "Escape"},
    {"backspace", "\b", "Backspace", "Backspace"},
    {"tab", "\t", "Tab", "Tab"},
    {"up", "\0H"sv, "Up", "ArrowUp"},
    {"down", "\0P"sv, "Down", "ArrowDown"},
    {"left", "\0K"sv, "Left", "ArrowLeft"},
    {"right", "\0M"sv, "Right", "ArrowRight"},
    {"f1", "\0;"sv, "F1", "F1"},
    {"f2", "\0<"sv, "F2", "F2"},
    {"f3", "\0="sv, "F3", "F3"},
    {"f4", "\0>"sv, "F4", "F4"},
    {"f5", "\0?"sv, "F5", "F5"},
    {"f6", "\0@"sv, "F6", "F6"},
    {"f7", "\0A"sv, "F7", "F7"},
    {"f8", "\0B"sv, "F8", "F8"},
    {"f9", "\0C"sv, "F9", "F9"},
    {"f10", "\0D"sv, "F10", "F10"},
}};

// The table's texts are the machine's key constants.
static_assert(kNamedKeys[1].text[0] == keys::kEnter && kNamedKeys[2].text[0] == keys::kEscape);
static_assert(kNamedKeys[3].text[0] == keys::kBackspace && kNamedKeys[4].text[0] == keys::kTab);
static_assert(kNamedKeys[5].text[1] == keys::kScanUp && kNamedKeys[6].text[1] == keys::kScanDown);
static_assert(kNamedKeys[7].text[1] == keys::kScanLeft &&
              kNamedKeys[8].text[1] == keys::kScanRight);
// Only the ends of the F keys are compared: F1 is ';' (59) and F10 is 'D' (68), nine further on.
// The indexes are row positions, so a row inserted earlier shifts them.
static_assert(kNamedKeys[9].text[1] == keys::kScanF1 && kNamedKeys[18].text[1] == keys::kScanF1 + 9);

std::optional<int> byteNumber(std::string_view digits) {
    int value = -1;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first non-digit without an error, hence the check of `end`: "12x"
    // fails by it, an empty text by `ec`, and "256" by the range.
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > 255) {
        return std::nullopt;
    }
    return value;
}

// A printable character names itself, except '#', which starts a comment.
bool printableName(char c) { return c > ' ' && c < 127 && c != '#'; }

}  // namespace

std::span<const NamedKey> namedKeys() { return kNamedKeys; }

std::optional<std::string> keyFromName(std::string_view name) {
    for (const NamedKey& k : kNamedKeys) {
        if (k.name == name) return std::string(k.text);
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
    for (const NamedKey& k : kNamedKeys) {
        if (k.text == key) return std::string(k.name);
    }
    if (key.size() == 1 && printableName(key[0])) return key;
    if (key.size() == 2 && key[0] == '\0') {
        return "ext:" + std::to_string(static_cast<unsigned char>(key[1]));
    }
    // Through unsigned char, since a signed char would turn byte 200 into -56. '#' ends here as
    // chr:35, and an empty key as chr:0.
    return "chr:" + std::to_string(key.empty() ? 0 : static_cast<unsigned char>(key[0]));
}
