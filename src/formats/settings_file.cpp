#include "formats/settings_file.h"

#include <algorithm>
#include <array>

#include "state/numbers.h"

namespace {

// Large enough for any setting; longer digit runs saturate here instead of overflowing.
constexpr int64_t kNumberCap = 1'000'000;

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// A whole number in decimal with an optional sign, saturated at kNumberCap.
std::optional<int64_t> wholeNumber(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        negative = token[i] == '-';
        ++i;
    }
    if (i == token.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9') return std::nullopt;
        value = std::min(value * 10 + (token[i] - '0'), kNumberCap);
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<Settings> readSettingsFile(std::string_view text, std::string& cause) {
    std::array<int64_t, 2> numbers{};
    std::size_t found = 0;
    std::size_t pos = 0;
    while (found < numbers.size()) {
        while (pos < text.size() && isSeparator(text[pos])) ++pos;
        if (pos == text.size()) break;
        std::size_t end = pos;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::optional<int64_t> n = wholeNumber(text.substr(pos, end - pos));
        if (!n) {
            cause = std::string(found == 0 ? "the first" : "the second") +
                    " entry is not a whole number";
            return std::nullopt;
        }
        numbers[found++] = *n;
        pos = end;
    }
    if (found < numbers.size()) {
        cause = "it holds fewer than two numbers (" + std::to_string(found) + " found)";
        return std::nullopt;
    }
    Settings s;
    // Mend: Speed setting in range.
    // A setting outside the gauge's eight steps would draw the bar beside the
    // gauge and could stall every frame for seconds; it goes to the nearer end.
    s.speedSetting =
        static_cast<int16_t>(std::clamp<int64_t>(numbers[0], kFastestSetting, kSlowestSetting));
    s.cursorRow = numbers[1] == kArcadeRow ? kArcadeRow : kSimulationRow;
    return s;
}

std::string settingsFileText(const Settings& settings) {
    return bare(settings.speedSetting) + "\r\n" + bare(settings.cursorRow) + "\r\n";
}

std::string freshSettingsFile() { return settingsFileText(Settings{2, kArcadeRow}); }
