// The start time of day as a recording writes it: plain decimals, as few as read back exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "harness/key_names.h"

namespace {

TEST(ClockText, WholeAndShortTimesReadAsTheyWereGiven) {
    EXPECT_EQ(formatClock(0), "0");
    EXPECT_EQ(formatClock(1000), "1000");
    EXPECT_EQ(formatClock(43200.5), "43200.5");
    EXPECT_EQ(formatClock(0.1), "0.1");
    EXPECT_EQ(formatClock(86399.999), "86399.999");
}

TEST(ClockText, EveryTimeReadsBackAsTheSameDouble) {
    for (double t : {1.0 / 3.0, 12345.678901234567, 86399.99999999999, 1e-12, 5e-324, 1e300}) {
        std::string text = formatClock(t);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), t) << text;
    }
}

}  // namespace
