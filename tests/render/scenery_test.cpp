/*
 * Checks the ground line, the ramp and the turbo streaks by reading single pixels and counting
 * colours. The ramp tests set track position, speed and ramp height, call advanceTrack and then
 * drawGroundAndRamp, in that order, because the ramp is drawn from the position after the move.
 * The streak test replays the random numbers on a second machine with the same seed and compares
 * the whole page.
 */
#include "render/scenery.h"

#include <gtest/gtest.h>

#include <map>

#include "render/render_fixture.h"
#include "ride/motion.h"

namespace {

class SceneryTest : public RenderTest {
protected:
    int at(int x, int y) const { return getPoint(m.screen, x, y); }
    // Whether the column x holds colour within rows y-1..y+1 (a sloped line's pixel).
    bool nearRow(int x, int y, int colour) const {
        return at(x, y - 1) == colour || at(x, y) == colour || at(x, y + 1) == colour;
    }
};

TEST_F(SceneryTest, GroundAndRampAtTheirFigures) {
    struct Case {
        const char* name;
        int16_t trackBefore;
        float speed;
        int16_t ramp;
        int16_t trackAfter;
        // The foot is 800 minus the new track position, and the edge lies 1.5 ramp heights further
        // right: 800 - 150 = 650 and 650 + 225 = 875, which is off the screen.
        int foot, edge;
    };
    const Case cases[] = {
        {"first ramp of a run", 120, 30, 150, 150, 650, 875},
        {"ramp under the bike", 570, 30, 100, 600, 200, 350},
        {"E rounds down to even", 569, 30, 101, 599, 201, 352},  // 201 + 151.5
        {"E rounds up to even", 568, 30, 101, 598, 202, 354},    // 202 + 151.5
        {"speed 30.5 rounds to even", 150, 30.5f, 150, 180, 620, 845},
        {"speed 31.5 rounds to even", 150, 31.5f, 150, 182, 618, 843},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.trackPos = c.trackBefore;
        g.speed = c.speed;
        g.rampHeight = c.ramp;
        fillScreen(m.screen, 0);
        advanceTrack(g);  // as the frame loop does just before
        EXPECT_EQ(g.trackPos, c.trackAfter);
        drawGroundAndRamp(g, m.screen);

        const int top = 570 - c.ramp;
        EXPECT_EQ(at(0, 570), 250);
        EXPECT_EQ(at(c.foot - 1, 570), 250);
        EXPECT_EQ(at(c.foot, 570), 10);  // foot of the slope and start of its base
        EXPECT_EQ(at(c.foot, 569), 0);
        // The slope rises 2 in 3 to the right.
        const int x = c.foot + 90;
        EXPECT_TRUE(nearRow(x, 570 - 60, 10)) << "slope at x " << x;
        if (c.edge < kScreenWidth) {
            EXPECT_EQ(at(c.edge, top), 10);               // top corner
            // Half the ramp's height keeps clear of both the top corner and the base, so only the
            // back wall can colour this pixel.
            EXPECT_EQ(at(c.edge, 570 - c.ramp / 2), 10);  // back wall
            EXPECT_EQ(at(c.edge + 1, 570 - c.ramp / 2), 0);
            EXPECT_EQ(at(c.edge + 1, top), 0);
            EXPECT_EQ(at(c.edge - 1, 570), 10);  // the ramp's base over the ground
            EXPECT_EQ(at(c.edge, 570), 250);     // the ground beyond starts at the wall
            EXPECT_EQ(at(799, 570), 250);
        } else {
            EXPECT_EQ(at(799, 570), 10);  // the base runs off the screen
            // For a foot at 650 the slope has run 149 pixels by the last column and risen 99.33,
            // which puts it at row 471.
            EXPECT_TRUE(nearRow(799, static_cast<int>(570 - (799 - c.foot) / 1.5 + 0.5), 10));
        }
    }
}

TEST_F(SceneryTest, RampBehindTheLeftEdgeLeavesTheWholeGround) {
    g.trackPos = 1190;
    g.speed = 10;
    g.rampHeight = 100;  // F = -400, E = -250
    advanceTrack(g);
    drawGroundAndRamp(g, m.screen);
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(at(x, 570), 250) << x;
    // One full row of 250 and 0 everywhere else shows that no piece of the ramp was drawn at a
    // negative x.
    EXPECT_EQ(countColour(m.screen, 250), kScreenWidth);
    EXPECT_EQ(countColour(m.screen, 0), kPixelsPerPage - kScreenWidth);
}

TEST_F(SceneryTest, RampBeyondTheRightEdgeLeavesOnlyTheGround) {
    // The foot comes to 800 + 10 = 810, beyond the last column 799.
    g.trackPos = -10;
    g.speed = 0;
    g.rampHeight = 120;
    advanceTrack(g);
    drawGroundAndRamp(g, m.screen);
    EXPECT_EQ(countColour(m.screen, 250), kScreenWidth);
    EXPECT_EQ(countColour(m.screen, 10), 0);
}

TEST_F(SceneryTest, FiveStreaksAtFreshHeightsUnderTheBike) {
    struct Streak {
        int rightEnd, colour;
    };
    // The order matters: each streak takes the next random number for its height, and a later one
    // covers an earlier one on the same row.
    const Streak streaks[] = {{190, 12}, {210, 4}, {150, 12}, {175, 12}, {235, 12}};
    std::map<int, int> rowsSeen;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Machine twin{makeHeadlessBackend(), clockSetup(), DataFolder::inMemory()};
        m.seedRandom(seed);
        twin.seedRandom(seed);
        fillScreen(m.screen, 0);
        drawTurboStreaks(m);
        EXPECT_EQ(m.draws(), 5);

        // The picture the five draws should give, streak over streak.
        std::map<int, std::vector<int>> rows;
        for (const Streak& s : streaks) {
            // Scaling gives 0..24, so the rows run from 533 to 557; 0.5 gives 532 + 12 + 1 = 545.
            const int y = 532 + static_cast<int>(twin.uniform() * 25) + 1;
            ASSERT_GE(y, 533);
            ASSERT_LE(y, 557);
            ++rowsSeen[y];
            // A row already in the map is kept and painted over. If the first two streaks meet,
            // columns 0 to 210 all end up 4.
            auto& row = rows.try_emplace(y, std::vector<int>(kScreenWidth, 0)).first->second;
            for (int x = 0; x <= s.rightEnd; ++x) row[x] = s.colour;
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const auto it = rows.find(y);
                const int expected = it == rows.end() ? 0 : it->second[x];
                ASSERT_EQ(at(x, y), expected) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(rowsSeen.size(), 25u);  // every row of 533..557 comes up
}

}  // namespace
