/*
 * Derives a day's seed and clock by arithmetic alone, with no state kept between calls, and
 * converts day counts to and from calendar text. Text that parseRideDay accepts comes back
 * unchanged from rideDayText, and notARideDay prints its bounds from the same constants the parser
 * checks.
 */
#include "harness/ride_of_the_day.h"

#include <chrono>
#include <cstdio>

#include "machine/random.h"
#include "machine/shown_bytes.h"

namespace {

namespace chr = std::chrono;

constexpr uint64_t kLow32 = 0xffffffffULL;
constexpr uint64_t kSecondsADay = 86400;

}  // namespace

DailyRide rideOfTheDay(int64_t day) {
    SplitMix64 mix;
    mix.state = static_cast<uint64_t>(day);
    const uint64_t z = mix.next();
    // The two halves of z are used apart: a low half of 90000 leaves 3600, a start at 01:00.
    return DailyRide{z >> 32, static_cast<double>((z & kLow32) % kSecondsADay)};
}

std::optional<int64_t> parseRideDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Takes digits only, so a sign or a blank inside a field refuses the whole text.
    auto number = [&text](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const std::optional<int> year = number(0, 4), month = number(5, 2), day = number(8, 2);
    if (!year || !month || !day) return std::nullopt;
    const chr::year_month_day date{chr::year(*year), chr::month(static_cast<unsigned>(*month)),
                                   chr::day(static_cast<unsigned>(*day))};
    // Well-formed digits can still name no real date, as 2023-02-30 does.
    if (!date.ok()) return std::nullopt;
    const int64_t days = chr::sys_days(date).time_since_epoch().count();
    if (days < kFirstRideDay || days > kLastRideDay) return std::nullopt;
    return days;
}

std::string notARideDay(std::string_view text) {
    return "'" + shownBytes(text) + "' is not a day YYYY-MM-DD from " + rideDayText(kFirstRideDay) +
           " to " + rideDayText(kLastRideDay);
}

std::string rideDayText(int64_t day) {
    const chr::year_month_day date{chr::sys_days(chr::days(day))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

int64_t todaysRideDay() {
    // Rounding down to whole days drops the time, so the number changes at midnight UTC.
    return chr::floor<chr::days>(chr::system_clock::now()).time_since_epoch().count();
}
