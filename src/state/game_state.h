// GameState: the one record of the game. Every routine of the frame reads and
// writes these fields and nothing else; the restart after a game over returns
// the whole record to zero and empty (GameState{}).
//
// Widths are those of the game: int16_t for counts, points, flags and pixel
// positions, int32_t for scores, float for the real ride values, double for
// the turbo clock. Arithmetic is done in double and rounded to the field's
// width when stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/kit.h"

// The best trick of one mode, as the records file holds it.
struct BestTrick {
    int16_t score = 0;
    int16_t flips = 0;
    std::string name;
    int16_t rolls = 0;
    int16_t spin = 0;
    std::string extras;
    float landing = 0;  // Simulation only: how level it landed, in per cent

    bool operator==(const BestTrick&) const = default;
};

struct GameState {
    // Settings for the run
    int16_t gameMode = 0;      // 0 Arcade, 1 Simulation
    int16_t frameDelay = 0;    // retraces waited after each page flip, 0..5
    int16_t fastestSpeed = 0;  // 1: no intro zoom, no crash animations
    int16_t masterMode = 0;    // the hidden code word was given

    // Records
    int32_t arcadeHighScore = 0;
    int32_t simHighScore = 0;
    BestTrick arcadeBestTrick;  // in the trace and the file: arcadeBestTrickScore, ...
    BestTrick simBestTrick;     // simBestTrickScore, ..., simBestTrickLanding
    int16_t newBestTrick = 0;

    // Ride and ramp
    int16_t trackPos = 0;
    int16_t rampHeight = 0;
    float speed = 0;
    int16_t turboMeter = 0;
    int16_t turboActive = 0;
    double nextTurboTick = 0;
    int16_t rideOutFrames = 0;

    // The bike in the air
    int16_t jumpTimer = 0;
    float height = 0;
    float rampTilt = 0;
    float pitch = 0;
    float frontFlipRate = 0;
    float backFlipRate = 0;
    float rollAngle = 0;
    float rollRatePositive = 0;
    float rollRateNegative = 0;
    int16_t rollStopPending = 0;
    float spinRate = 0;
    float spinStep = 0;
    float spinFacing = 0;
    float spinTurns = 0;
    int16_t riderPose = 0;
    int16_t rocketAirUsed = 0;
    int16_t kickoutActive = 0;
    int16_t kickFlipMode = 0;

    // Tricks and score
    int16_t backFlipCount = 0;
    int16_t frontFlipCount = 0;
    int16_t rollCount = 0;
    int16_t trickPoints = 0;
    int16_t lastTrickPoints = 0;
    int16_t lastBackFlips = 0;
    int16_t lastFrontFlips = 0;
    int16_t lastRollCount = 0;
    float landingPercent = 0;
    int32_t score = 0;
    int16_t gameOver = 0;

    // Display
    int16_t drawPage = 0;
    int16_t shownPage = 0;
    std::string messageLine1;
    std::string messageLine2;
    std::string spinText;
    std::string keyText;
    int16_t firePalette = 0;
    int16_t smokeCooling = 0;

    // Arrays (element 0 and 20..24 of the point arrays are never used)
    std::array<int16_t, 10001> pixelBuffer{};
    std::array<Point3, 25> bikeModel{};
    std::array<Point3, 25> bikePoints{};
};

// The best trick of the mode being played.
inline const BestTrick& bestTrickOf(const GameState& g) {
    return g.gameMode == 0 ? g.arcadeBestTrick : g.simBestTrick;
}
// The high score of the mode being played.
inline int32_t highScoreOf(const GameState& g) {
    return g.gameMode == 0 ? g.arcadeHighScore : g.simHighScore;
}
