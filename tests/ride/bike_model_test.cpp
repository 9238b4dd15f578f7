/*
 * Checks how the bike and rider figure is built, posed, turned and lifted. placeBikeModel fills
 * bikeModel with screen positions for the current pose, orientBike turns those into bikePoints,
 * and liftBikeToHeight then shifts bikePoints up or down. The spin and kickout steps run between
 * placing and orienting, since the first changes the facing that orienting uses and the second may
 * add trick points. Expected figures come from tables, from hand-worked quarter turns or from
 * rotatePoints called directly.
 */
#include "ride/bike_model.h"
#include "ride/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/render_fixture.h"

namespace {

// The placed rest figure, point by point, in screen pixels.
constexpr Point3 kPlacedRest[20] = {
    {0, 0, 0},      {231, 555, 0},  {168, 555, 0},   {181, 536, 0},   {218, 536, 0},
    {206, 530, 0},  {215, 508, 0},  {184, 536, 0},   {206, 543, 7},   {193, 555, 9},
    {203, 518, -6}, {204, 529, -8}, {212, 533, -10}, {206, 530, -10}, {206, 530, 9},
    {203, 518, 5},  {204, 529, 7},  {212, 533, 9},   {206, 543, -8},  {193, 555, -10},
};

// The rider's poses in model units, for points 6..12 and 15..19.
struct PosePoint {
    int point;
    Point3 standing, rocket, kickout;
};
// Points 1 to 5, 13 and 14 are absent because they belong to the bike and keep their rest position
// in every pose.
constexpr PosePoint kPoses[] = {
    {6, {5, -155, 0}, {38, -75, 0}, {-32, -135, 20}},
    {7, {-15, -100, 0}, {-25, -105, 0}, {-25, -75, 10}},
    {8, {-18, -68, 20}, {-47, -140, 20}, {-25, -65, 5}},
    {9, {-15, -45, 27}, {-49, -160, 27}, {-10, -15, 7}},
    {10, {-4, -142, -30}, {25, -70, -15}, {-24, -100, 15}},
    {11, {0, -120, -35}, {18, -64, -20}, {-10, -75, 20}},
    {12, {5, -108, -25}, {20, -49, -25}, {10, -55, 30}},
    {15, {-4, -142, 30}, {16, -102, 21}, {-35, -95, -10}},
    {16, {0, -120, 35}, {14, -106, 31}, {-35, -95, -60}},
    {17, {5, -108, 25}, {12, -108, 56}, {-35, -95, -40}},
    {18, {5, -78, -20}, {-12, -145, 25}, {-35, -47, -5}},
    {19, {9, -55, -27}, {19, -170, 50}, {-30, -15, -7}},
};

// Placement of a model point: scaled by 160/256 (94/256 across) with the
// floor, then moved to (200, 565).
Point3 placed(Point3 p) {
    // Floor and truncation differ for negative values: -15 * 160 / 256 is -9.375, which becomes
    // -10 and so y 555, where truncation would give 556. For the same reason z 27 becomes 9 but
    // -27 becomes -10.
    auto scale = [](int v, int f) { return static_cast<int>(std::floor(v * f / 256.0)); };
    return {static_cast<int16_t>(scale(p.x, 160) + 200),
            static_cast<int16_t>(scale(p.y, 160) + 565), static_cast<int16_t>(scale(p.z, 94))};
}

// Meant for points 1 to 19, where everything else is the rider. It also returns true for 0, so
// callers start their loops at 1.
bool isBikePoint(int i) {
    return i <= 5 || i == 13 || i == 14;
}

class BikeModelTest : public RenderTest {
protected:
    // Index 0 and those above 19 take no part in the figure; a loop that runs one too far in
    // placing or turning would disturb them.
    void expectUnusedPointsZero() {
        for (int i : {0, 20, 21, 22, 23, 24}) {
            EXPECT_EQ(g.bikeModel[i], Point3{}) << "bikeModel point " << i;
            EXPECT_EQ(g.bikePoints[i], Point3{}) << "bikePoints point " << i;
        }
    }
    // Place and orient as the frame loop does between two drawings.
    void placeAndOrient() {
        placeBikeModel(g);
        spinRotationStep(g);
        kickoutPointsStep(g, m);
        orientBike(g);
    }
};

TEST_F(BikeModelTest, RestFigureIsPlacedAndOrientedExactly) {
    placeBikeModel(g);
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(g.bikeModel[i], kPlacedRest[i]) << "point " << i;
    orientBike(g);
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(g.bikePoints[i], kPlacedRest[i]) << "point " << i;
    expectUnusedPointsZero();
    EXPECT_EQ(m.draws(), 0);
}

TEST_F(BikeModelTest, ResetWritesTheRestShapeInModelUnits) {
    // The odd value 99 makes sure that each of the 19 points is really written by the reset and
    // not left over.
    for (auto& p : g.bikeModel) p = {99, 99, 99};
    g.bikeModel[0] = {};
    for (int i = 20; i <= 24; ++i) g.bikeModel[i] = {};
    resetBikeModel(g);
    EXPECT_EQ(g.bikeModel[1], (Point3{50, -15, 0}));
    EXPECT_EQ(g.bikeModel[9], (Point3{-10, -15, 27}));
    EXPECT_EQ(g.bikeModel[19], (Point3{-10, -15, -27}));
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(placed(g.bikeModel[i]), kPlacedRest[i]) << i;
}

TEST_F(BikeModelTest, PosesReplaceOnlyTheRider) {
    struct Case {
        int16_t pose, kickout;
        // Pointer to the member of PosePoint that holds the expected pose, so one loop can check
        // any column of the table.
        Point3 PosePoint::*column;
    };
    const Case cases[] = {
        {1, 0, &PosePoint::standing}, {2, 0, &PosePoint::rocket}, {0, 1, &PosePoint::kickout},
        {1, 1, &PosePoint::kickout},  // the kickout wins over standing
        {2, 1, &PosePoint::kickout},  // and over rocket air
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pose " << c.pose << " kickout " << c.kickout);
        g.riderPose = c.pose;
        g.kickoutActive = c.kickout;
        // The state is not reset between cases, so each placement also has to overwrite the pose
        // left by the one before.
        placeBikeModel(g);
        for (const PosePoint& pp : kPoses) {
            EXPECT_EQ(g.bikeModel[pp.point], placed(pp.*c.column)) << "point " << pp.point;
        }
        for (int i = 1; i <= 19; ++i) {
            if (isBikePoint(i)) {
                EXPECT_EQ(g.bikeModel[i], kPlacedRest[i]) << "bike point " << i;
            }
        }
        expectUnusedPointsZero();
    }
}

TEST_F(BikeModelTest, SeatedAgainAfterTheKickoutEvenAcross) {
    g.kickoutActive = 1;
    g.riderPose = 1;
    placeBikeModel(g);
    // Point 7 lies in the middle plane at rest, while the kickout moves it to z 3, from 10 * 94 /
    // 256. Without this check the test could pass with the kickout never having shifted it
    // sideways.
    ASSERT_NE(g.bikeModel[7].z, 0);
    g.kickoutActive = 0;
    g.riderPose = 0;
    placeBikeModel(g);
    EXPECT_EQ(g.bikeModel[7], (Point3{184, 536, 0}));
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(g.bikeModel[i], kPlacedRest[i]) << "point " << i;
}

// Single turns with figures that the kit's exact quarter-turn sines make easy
// to follow by hand.
TEST_F(BikeModelTest, EachTurnHasItsAxisAndCentre) {
    // Each result can be followed from the rest figure. Point 1 is 36 right of the pivot (195,
    // 555), so a pitch of 90 puts it 36 below, at y 591. For the tilt it is 50 right of and 8
    // above (181, 563), which gives (189, 613).
    struct Case {
        const char* name;
        float spinFacing, spinStep, rollAngle, pitch, rampTilt;
        int point;
        Point3 expected;
    };
    const Case cases[] = {
        // Half a spin turns about the vertical axis through x 195.
        {"spin 180", 0.5f, 0, 0, 0, 0, 1, {159, 555, 0}},
        {"spin 90 from the step", 0, 6, 0, 0, 0, 1, {195, 555, -36}},
        // Roll about the long axis: the head goes to the pivot's height.
        {"roll 90", 0, 0, 90, 0, 0, 6, {215, 555, -47}},
        // Pitch 90: nose down.
        {"pitch 90 front axle", 0, 0, 0, 90, 0, 1, {195, 591, 0}},
        {"pitch 90 rear axle", 0, 0, 0, 90, 0, 2, {195, 528, 0}},
        // The ramp tilt turns about its own centre, (181, 563).
        {"tilt 90 front axle", 0, 0, 0, 0, 90, 1, {189, 613, 0}},
        {"tilt 90 rear axle", 0, 0, 0, 0, 90, 2, {189, 550, 0}},
        // Roll first, then pitch.
        {"roll then pitch", 0, 0, 90, 90, 0, 6, {195, 575, -47}},
        // Real angles go to the nearest whole degree, halves to even.
        {"pitch 89.5 is 90", 0, 0, 0, 89.5f, 0, 1, {195, 591, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields left from the previous case would add a second turn, and placeAndOrient itself
        // can change the facing.
        g = GameState{};
        g.spinFacing = c.spinFacing;
        g.spinStep = c.spinStep;
        g.rollAngle = c.rollAngle;
        g.pitch = c.pitch;
        g.rampTilt = c.rampTilt;
        placeAndOrient();
        EXPECT_EQ(g.bikePoints[c.point], c.expected);
        expectUnusedPointsZero();
    }
}

// Full turns must give back the exact whole-number figure, in either direction and after two
// rounds. The last case combines all four, including the tilt with its different centre.
TEST_F(BikeModelTest, WholeTurnsLeaveTheFigureAsItWas) {
    struct Case {
        float spinFacing, rollAngle, pitch, rampTilt;
    };
    const Case cases[] = {{1, 0, 0, 0},    {-1, 0, 0, 0},   {2, 0, 0, 0},   {0, 360, 0, 0},
                          {0, -360, 0, 0}, {0, 720, 0, 0},  {0, 0, 360, 0}, {0, 0, -360, 0},
                          {0, 0, 720, 0},  {0, 0, 0, -360}, {0, 0, 0, 720}, {1, 360, -360, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.spinFacing << " " << c.rollAngle << " " << c.pitch << " " << c.rampTilt);
        g = GameState{};
        g.spinFacing = c.spinFacing;
        g.rollAngle = c.rollAngle;
        g.pitch = c.pitch;
        g.rampTilt = c.rampTilt;
        placeAndOrient();
        for (int i = 1; i <= 19; ++i) EXPECT_EQ(g.bikePoints[i], kPlacedRest[i]) << "point " << i;
    }
}

TEST_F(BikeModelTest, TheSpinStepComesBeforeTheTurn) {
    // In the air, a step that completes the half turn shows at once.
    g.height = -100;
    g.spinRate = 12;
    // Orienting before the spin step would leave point 1 at x 231 in this frame; the half turn
    // mirrors it about x 195 to 159.
    placeAndOrient();
    EXPECT_EQ(g.spinFacing, 0.5f);
    EXPECT_EQ(g.bikePoints[1], (Point3{159, 555, 0}));
}

TEST_F(BikeModelTest, KickoutLaysTheBikeOverBy90AndTheRiderBy45) {
    g.kickoutActive = 1;
    placeAndOrient();
    for (int i = 1; i <= 19; ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        // The bike by 70 then 20 degrees about the long axis, the rider by 25 then 20.
        Point3 expected;
        // The two turns are made one after the other, as coordinates are stored as whole numbers
        // and rounding after each can end a pixel away from a single turn. That is also why the
        // height check further down allows a difference of 1.
        rotatePoints(1, 195, 555, 0, 0, 0, isBikePoint(i) ? -70 : -25, &g.bikeModel[i], &expected);
        rotatePoints(1, 195, 555, 0, 0, 0, -20, &expected, &expected);
        EXPECT_EQ(g.bikePoints[i], expected);
        // Lying over does not move anything along the bike.
        EXPECT_EQ(g.bikePoints[i].x, g.bikeModel[i].x);
    }
    // The frame, flat in the middle plane, ends up at the pivot's height.
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(g.bikePoints[i].y, 555, 1) << "point " << i;
    expectUnusedPointsZero();
}

TEST_F(BikeModelTest, KickoutTakesTheSpinAfterLyingOver) {
    g.kickoutActive = 1;
    placeBikeModel(g);
    orientKickoutBike(g, 0);
    // The lying figure without spin is the starting point for the expected turn. The second call
    // has to begin from bikeModel again, or the bike would be laid over twice.
    const auto flat = g.bikePoints;
    orientKickoutBike(g, 90);
    for (int i = 1; i <= 19; ++i) {
        Point3 expected;
        rotatePoints(1, 195, 555, 0, 0, 90, 0, &flat[i], &expected);
        EXPECT_EQ(g.bikePoints[i], expected) << "point " << i;
    }
}

TEST_F(BikeModelTest, KickoutEarnsFivePointsOnHalfTheFrames) {
    Machine twin{makeHeadlessBackend(), clockSetup(), DataFolder::inMemory()};
    m.seedRandom(2024);
    twin.seedRandom(2024);
    g.kickoutActive = 1;
    int16_t expected = 0;
    for (int frame = 0; frame < 40; ++frame) {
        placeAndOrient();
        // The twin repeats the number used in kickoutPointsStep: below 0.5 earns 5 points,
        // anything else earns none.
        if (twin.uniform() < 0.5) expected = static_cast<int16_t>(expected + 5);
        ASSERT_EQ(g.trickPoints, expected) << "frame " << frame;
    }
    EXPECT_EQ(m.draws(), 40);  // exactly one draw a frame
    EXPECT_GT(expected, 0);
    // 40 frames at 5 points would make 200, so a total strictly between 0 and 200 shows that both
    // outcomes occurred.
    EXPECT_LT(expected, 200);

    // Without the kickout nothing is drawn and nothing earned.
    g.kickoutActive = 0;
    placeAndOrient();
    EXPECT_EQ(m.draws(), 40);
    EXPECT_EQ(g.trickPoints, expected);
}

TEST_F(BikeModelTest, KickoutPointsSaturate) {
    g.kickoutActive = 1;
    // A single award is enough to reach the limit: 32765 + 5 would be 32770, past the largest
    // int16_t, 32767. The remaining frames check that the value then stays there.
    g.trickPoints = INT16_MAX - 2;
    for (int frame = 0; frame < 20; ++frame) placeAndOrient();
    EXPECT_EQ(g.trickPoints, INT16_MAX);
}

TEST_F(BikeModelTest, LiftMovesEveryPointByTheRoundedHeight) {
    struct Case {
        float height;
        int dy;
    };
    // Halves go to the even neighbour, so -100.5 becomes -100 but -101.5 becomes -102, and 2.5
    // becomes 2.
    const Case cases[] = {{0, 0}, {-100.4f, -100}, {-100.5f, -100}, {-101.5f, -102}, {2.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        g = GameState{};
        placeAndOrient();
        // The height is set only after orienting, so the lift is the one step that sees it, and
        // the rest figure plus dy in y is the full expected result.
        g.height = c.height;
        liftBikeToHeight(g);
        for (int i = 1; i <= 19; ++i) {
            const Point3 r = kPlacedRest[i];
            EXPECT_EQ(g.bikePoints[i], (Point3{r.x, static_cast<int16_t>(r.y + c.dy), r.z})) << i;
        }
        expectUnusedPointsZero();
    }
}

}  // namespace
