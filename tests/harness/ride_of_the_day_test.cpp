// The ride of the day: which texts are days, and the seed and clock that follow from one.
#include "harness/ride_of_the_day.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Day {
    const char* text;
    std::optional<int64_t> day;  // none: not a day a ride may have
};

void PrintTo(const Day& d, std::ostream* os) {
    *os << '"' << d.text << '"';
}

class RideDays : public testing::TestWithParam<Day> {};

TEST_P(RideDays, AreCalendarDaysWrittenYYYYMMDDWithinTheRange) {
    EXPECT_EQ(parseRideDay(GetParam().text), GetParam().day);
    if (GetParam().day) EXPECT_EQ(rideDayText(*GetParam().day), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RideDays,
    testing::Values(Day{"1970-01-01", 0}, Day{"2000-02-29", 11016}, Day{"2027-01-04", 20822},
                    Day{"2024-12-31", 20088}, Day{"9999-12-31", kLastRideDay},
                    Day{"1969-12-31", {}}, Day{"2027-02-29", {}}, Day{"2100-02-29", {}},
                    Day{"2027-13-01", {}}, Day{"2027-00-10", {}}, Day{"2027-01-00", {}},
                    Day{"2027-01-32", {}}, Day{"2027-1-04", {}}, Day{"2027/01/04", {}},
                    Day{"+027-01-04", {}}, Day{" 2027-01-04", {}}, Day{"2027-01-04 ", {}},
                    Day{"2027-01-04x", {}}, Day{"20270104", {}}, Day{"", {}}, Day{"today", {}},
                    Day{"0000-01-01", {}}, Day{"2027-0a-04", {}}));

// The formula is part of the game's interface: players on other builds and other days
// must meet the same ride, so these values never change.
TEST(RideOfTheDay, GivesTheSameSeedAndClockOnEveryBuild) {
    const DailyRide first = rideOfTheDay(20822);
    EXPECT_EQ(first.seed, 3312401584u);
    EXPECT_EQ(first.clock, 64247);
    const DailyRide next = rideOfTheDay(20823);
    EXPECT_EQ(next.seed, 431997810u);
    EXPECT_EQ(next.clock, 84958);
}

// Every day of a few centuries: a whole second of the day as its clock, a seed of its own.
TEST(RideOfTheDay, EveryDayHasAClockOfTheDayAndItsOwnSeed) {
    std::set<uint64_t> seeds;
    for (int64_t day = 0; day <= 100000; ++day) {
        const DailyRide ride = rideOfTheDay(day);
        ASSERT_GE(ride.clock, 0);
        ASSERT_LT(ride.clock, 86400);
        ASSERT_EQ(ride.clock, static_cast<double>(static_cast<int64_t>(ride.clock)));
        seeds.insert(ride.seed);
    }
    EXPECT_GT(seeds.size(), 99990u);
}

TEST(RideOfTheDay, TodayIsADayOfTheRange) {
    const int64_t today = todaysRideDay();
    EXPECT_GE(today, 20000);  // after 2024
    EXPECT_EQ(parseRideDay(rideDayText(today)), today);
}

}  // namespace
