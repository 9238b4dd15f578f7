/*
 * Turns whole seconds since the epoch into UTC text and checks day strings, with both writers
 * sharing one strftime helper.
 */
#include "board/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace board {

namespace {

std::string format(Seconds at, const char* pattern) {
    std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The longer pattern writes 20 characters plus the ending null for a four-digit year, which
    // fits in 32.
    char buf[32];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

}  // namespace

Seconds nowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string dayOf(Seconds at) {
    return format(at, "%Y-%m-%d");
}
std::string isoTime(Seconds at) {
    return format(at, "%Y-%m-%dT%H:%M:%SZ");
}

bool isDay(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    using namespace std::chrono;
    // Only digits reach stoi here, so it cannot throw; ok() then refuses days the calendar lacks:
    // 2027-02-29 fails, 2028-02-29 passes.
    year_month_day d{year(std::stoi(s.substr(0, 4))), month(unsigned(std::stoi(s.substr(5, 2)))),
                     day(unsigned(std::stoi(s.substr(8, 2))))};
    return d.ok();
}

}  // namespace board
