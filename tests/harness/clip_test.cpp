// The clip's timing: GIF delays in hundredths from retraces at 60 Hz.
#include "harness/clip.h"

#include <gtest/gtest.h>

namespace {

// Pictures that change at every retrace, every other, every third: each delay is
// the rounded moment of its end less that of its start, so they add up to the
// clip's whole time however long it runs.
TEST(ClipDelay, AddsUpToTheWholeTimeAtAnyRateOfChange) {
    for (int64_t first : {0, 7, 123456}) {
        for (int64_t step = 1; step <= 3; ++step) {
            int total = 0;
            for (int64_t t = first; t < first + 600; t += step) {
                int delay = clipDelay(first, t, t + step);
                EXPECT_GE(delay, step == 1 ? 1 : 3);
                EXPECT_LE(delay, step == 1 ? 2 : 5);
                total += delay;
            }
            EXPECT_EQ(total, 1000) << "first " << first << " step " << step;
        }
    }
    EXPECT_EQ(clipDelay(0, 0, 3), 5);
    EXPECT_EQ(clipDelay(0, 0, 60), 100);
}

}  // namespace
