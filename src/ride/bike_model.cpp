// The wire-frame bike and rider: 19 points in model units (x forward, y down,
// z across), posed, scaled and placed on the screen, then turned each frame.
#include "ride/bike_model.h"

#include <array>

#include "ride/tricks.h"
#include "state/numbers.h"

namespace {

using Shape = std::array<Point3, kBikePointCount + 1>;  // element 0 unused

// Rest shape: the rider seated, leg A and arm B on the +z side.
constexpr Shape kRestShape{{
    {0, 0, 0},        // unused
    {50, -15, 0},     // 1 front axle
    {-50, -15, 0},    // 2 rear axle
    {-30, -45, 0},    // 3 rear end of the frame top
    {30, -45, 0},     // 4 front end of the frame top
    {10, -55, 0},     // 5 handlebar centre
    {25, -90, 0},     // 6 head
    {-25, -45, 0},    // 7 hip
    {10, -35, 20},    // 8 knee A
    {-10, -15, 27},   // 9 foot A
    {5, -75, -15},    // 10 shoulder A
    {7, -57, -20},    // 11 elbow A
    {20, -50, -25},   // 12 hand A
    {10, -55, -25},   // 13 handlebar end, -z
    {10, -55, 25},    // 14 handlebar end, +z
    {5, -75, 15},     // 15 shoulder B
    {7, -57, 20},     // 16 elbow B
    {20, -50, 25},    // 17 hand B
    {10, -35, -20},   // 18 knee B
    {-10, -15, -27},  // 19 foot B
}};

// The poses replace the rider's points; the bike (1..5, 13, 14) never moves.
struct PoseRow {
    int point;
    Point3 standing, rocketAir, kickout;
};
constexpr PoseRow kPoses[] = {
    {6, {5, -155, 0}, {38, -75, 0}, {-32, -135, 20}},        // head
    {7, {-15, -100, 0}, {-25, -105, 0}, {-25, -75, 10}},     // hip
    {8, {-18, -68, 20}, {-47, -140, 20}, {-25, -65, 5}},     // knee A
    {9, {-15, -45, 27}, {-49, -160, 27}, {-10, -15, 7}},     // foot A
    {10, {-4, -142, -30}, {25, -70, -15}, {-24, -100, 15}},  // shoulder A
    {11, {0, -120, -35}, {18, -64, -20}, {-10, -75, 20}},    // elbow A
    {12, {5, -108, -25}, {20, -49, -25}, {10, -55, 30}},     // hand A
    {15, {-4, -142, 30}, {16, -102, 21}, {-35, -95, -10}},   // shoulder B
    {16, {0, -120, 35}, {14, -106, 31}, {-35, -95, -60}},    // elbow B
    {17, {5, -108, 25}, {12, -108, 56}, {-35, -95, -40}},    // hand B
    {18, {5, -78, -20}, {-12, -145, 25}, {-35, -47, -5}},    // knee B
    {19, {9, -55, -27}, {19, -170, 50}, {-30, -15, -7}},     // foot B
};

void applyPose(GameState& g, Point3 PoseRow::*column) {
    for (const PoseRow& row : kPoses) g.bikeModel[row.point] = row.*column;
}

// A whole-degree angle for the kit, reduced to one turn here so that a huge
// real angle cannot overflow the int on its way in (the kit reduces it anyway).
int turnAngle(double degrees) {
    return static_cast<int>(nearest(degrees) % 360);
}

// One kit rotation of `count` points about `pivot`.
void rotate(const Point3* src, Point3* dst, int count, const Point3& pivot, int a1, int a2,
            int a3) {
    rotatePoints(count, pivot.x, pivot.y, pivot.z, a1, a2, a3, src, dst);
}

}  // namespace

void resetBikeModel(GameState& g) {
    for (int i = 1; i <= kBikePointCount; ++i) g.bikeModel[i] = kRestShape[i];
}

void placeBikeModel(GameState& g) {
    resetBikeModel(g);
    if (g.riderPose == 1) {
        applyPose(g, &PoseRow::standing);
    } else if (g.riderPose == 2) {
        applyPose(g, &PoseRow::rocketAir);
    }
    // The kickout overrides any pose: the rider hangs off the side.
    if (g.kickoutActive == 1) applyPose(g, &PoseRow::kickout);
    Point3* pts = &g.bikeModel[1];
    scalePoints(kBikePointCount, 160, 160, 94, pts, pts);
    translatePoints(kBikePointCount, 200, 565, 0, pts, pts);
}

void orientKickoutBike(GameState& g, int spin) {
    const Point3* model = g.bikeModel.data();
    Point3* pts = g.bikePoints.data();
    // The bike lies over by 70 degrees, the rider by 25 ...
    rotate(model + 1, pts + 1, 5, kBikePivot, 0, 0, -70);
    rotate(model + 13, pts + 13, 2, kBikePivot, 0, 0, -70);
    rotate(model + 6, pts + 6, 7, kBikePivot, 0, 0, -25);
    rotate(model + 15, pts + 15, 3, kBikePivot, 0, 0, -25);
    rotate(model + 18, pts + 18, 2, kBikePivot, 0, 0, -25);
    // ... then both by a further 20, and the whole figure takes the spin.
    rotate(pts + 1, pts + 1, kBikePointCount, kBikePivot, 0, 0, -20);
    rotate(pts + 1, pts + 1, kBikePointCount, kBikePivot, 0, spin, 0);
}

void kickoutPointsStep(GameState& g, Machine& m) {
    // Every other frame, on average, the kickout held out earns points.
    if (g.kickoutActive == 1 && m.uniform() < 0.5) addTrickPoints(g, 5);
}

void orientBike(GameState& g) {
    const int spin = turnAngle(static_cast<double>(g.spinFacing) * 360.0 +
                               static_cast<double>(g.spinStep) * 15.0);
    Point3* pts = &g.bikePoints[1];
    if (g.kickoutActive == 1) {
        orientKickoutBike(g, spin);
    } else {
        rotate(&g.bikeModel[1], pts, kBikePointCount, kBikePivot, 0, spin, 0);
    }
    // Separate turns in a fixed order: a zero angle leaves the points exactly as they are.
    rotate(pts, pts, kBikePointCount, kBikePivot, 0, 0, turnAngle(g.rollAngle));
    rotate(pts, pts, kBikePointCount, kBikePivot, turnAngle(g.pitch), 0, 0);
    rotate(pts, pts, kBikePointCount, kTiltPivot, turnAngle(g.rampTilt), 0, 0);
}

void liftBikeToHeight(GameState& g) {
    Point3* pts = &g.bikePoints[1];
    translatePoints(kBikePointCount, 0, saturate16(nearest(g.height)), 0, pts, pts);
}
