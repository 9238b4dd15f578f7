// What the game tells its watchers (the run keeper, the clips, the page) as it happens:
// a landing judged, a crash, a record saved, a game over. Raised where each happens (the
// landing evaluation, the crash screens, the record screens), so nothing outside the game
// has to guess them from the files or from how long a pass lasts. The game plays the same
// with no one watching.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "state/game_state.h"

// A touch-down that was not a crash, as the landing evaluation judged it.
struct LandingJudged {
    bool missed = false;        // a missed trick (its penalty taken), else a good landing
    int32_t score = 0;          // the run's score after it, in tens of points
    int16_t points = 0;         // a good landing's points, as the display shows them
    float landingPercent = 0;   // how level it landed (Arcade: 100)
    bool newBestTrick = false;  // it raised the mode's best trick
    BestTrick trick;            // a good landing's trick, as the records would keep it
    bool afterCrash = false;    // judged after a crash's screens: nothing of it is kept
};

// A crash, as the crash screens begin: the last picture of play was presented at the
// machine's tick now.
struct Crash {
    int32_t score = 0;  // the run's score as the crash screen shows it
};

enum class RecordKind { highScore, bestTrick };

// A record screen saved the records file.
struct RecordSaved {
    RecordKind kind = RecordKind::highScore;
    int16_t gameMode = 0;  // whose record: 0 Arcade, 1 Simulation
    // The mode's record as the file now holds it.
    int32_t highScore = 0;
    BestTrick bestTrick;
    // The record written is this game's: no other copy of the game saved a better one
    // meanwhile.
    bool thisGames = false;
    // The save changed that record: the file held another value before.
    bool raised = false;
};

// The run is over: the program starts again at the next pass.
struct GameOver {
    int32_t score = 0;
    int16_t gameMode = 0;
};

class GameEvents {
public:
    virtual ~GameEvents() = default;
    virtual void landed(const Machine& /*m*/, const LandingJudged& /*landing*/) {}
    virtual void crashed(const Machine& /*m*/, const Crash& /*crash*/) {}
    virtual void recordSaved(const Machine& /*m*/, const RecordSaved& /*saved*/) {}
    virtual void gameOver(const Machine& /*m*/, const GameOver& /*over*/) {}
};
