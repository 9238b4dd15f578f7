// The ride of the day: a seed and a start time of day that follow from the date (UTC), so
// that every copy of the game plays the same ride on the same day. For day d, the days
// since 1970-01-01, one step of the game's own generator seeded with d gives z =
// SplitMix64(d); the seed is the high 32 bits of z, the start time of day the low 32 bits
// modulo 86400, in whole seconds. The game's rules are untouched: the day only picks the
// two numbers a recording's `seed` and `clock` lines give, and every run starts from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DailyRide {
    uint64_t seed = 0;
    double clock = 0;  // seconds since midnight, whole
};

// The days a ride may name: 1970-01-01 (day 0) to 9999-12-31.
constexpr int64_t kFirstRideDay = 0;
constexpr int64_t kLastRideDay = 2932896;

DailyRide rideOfTheDay(int64_t day);

// The day of "YYYY-MM-DD" (four, two and two digits, a date of the calendar within the
// range above), as days since 1970-01-01; nullopt for anything else.
std::optional<int64_t> parseRideDay(std::string_view text);
// Why `text` is not a day parseRideDay takes, for a message: its bytes shown escaped.
std::string notARideDay(std::string_view text);
// The day as YYYY-MM-DD.
std::string rideDayText(int64_t day);
// Today, in UTC.
int64_t todaysRideDay();
