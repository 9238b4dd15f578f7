// The wire-frame bike and rider: 19 points in model units (x forward, y down,
// z across), posed, scaled and placed on the screen, then turned each frame.
#include "render/bike_model.h"

#include <array>

#include "game/numbers.h"
#include "ride/motion.h"

namespace {

using Shape = std::array<Point3, kBikePointCount + 1>;  // element 0 unused

// Rest shape: the rider seated, leg A and arm B on the +z side.
constexpr Shape kRestShape{{
    {0, 0, 0},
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

// The rider's points that a pose replaces; the bike (1..5, 13, 14) never moves.
constexpr std::array<int, 12> kRiderPoints{6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19};
using Pose = std::array<Point3, kRiderPoints.size()>;

constexpr Pose kStanding{{
    {5, -155, 0}, {-15, -100, 0}, {-18, -68, 20}, {-15, -45, 27}, {-4, -142, -30}, {0, -120, -35},
    {5, -108, -25}, {-4, -142, 30}, {0, -120, 35}, {5, -108, 25}, {5, -78, -20}, {9, -55, -27},
}};

constexpr Pose kRocketAir{{
    {38, -75, 0}, {-25, -105, 0}, {-47, -140, 20}, {-49, -160, 27}, {25, -70, -15},
    {18, -64, -20}, {20, -49, -25}, {16, -102, 21}, {14, -106, 31}, {12, -108, 56},
    {-12, -145, 25}, {19, -170, 50},
}};

constexpr Pose kKickout{{
    {-32, -135, 20}, {-25, -75, 10}, {-25, -65, 5}, {-10, -15, 7}, {-24, -100, 15},
    {-10, -75, 20}, {10, -55, 30}, {-35, -95, -10}, {-35, -95, -60}, {-35, -95, -40},
    {-35, -47, -5}, {-30, -15, -7},
}};

void applyPose(GameState& g, const Pose& pose) {
    for (std::size_t i = 0; i < kRiderPoints.size(); ++i) g.bikeModel[kRiderPoints[i]] = pose[i];
}

// A whole-degree angle for the kit, reduced to one turn here so that a huge
// real angle cannot overflow the int on its way in (the kit reduces it anyway).
int turnAngle(double degrees) { return static_cast<int>(nearest(degrees) % 360); }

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
        applyPose(g, kStanding);
    } else if (g.riderPose == 2) {
        applyPose(g, kRocketAir);
    }
    // The kickout overrides any pose: the rider hangs off the side.
    if (g.kickoutActive == 1) applyPose(g, kKickout);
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

void orientBike(GameState& g, Machine& m) {
    spinRotationStep(g);
    const int spin = turnAngle(static_cast<double>(g.spinFacing) * 360.0 +
                               static_cast<double>(g.spinStep) * 15.0);
    Point3* pts = &g.bikePoints[1];
    if (g.kickoutActive == 1) {
        orientKickoutBike(g, spin);
        // Every other frame, on average, the kickout held out earns points.
        if (m.uniform() < 0.5) g.trickPoints = saturate16(int64_t{g.trickPoints} + 5);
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
