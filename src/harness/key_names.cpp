#include "harness/key_names.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "harness/ride_of_the_day.h"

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

std::string dailyLine(int64_t day) {
    return "daily " + rideDayText(day) + "\n";
}
