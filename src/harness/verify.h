// A recording played as the proof of its game (moxyl --verify, and the page for its kept
// runs): checked before play (size, form, the bounded-script limits, the rules version),
// then played headless on the data files it carries, in memory, with its trace digested,
// its games' scores and its best trick taken from the game's own events. The outcome is
// one line of JSON, documented in docs/VERIFY.md.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "state/game_state.h"

// A verifier reads no larger recording: a best run of a long game is some 10 KiB.
constexpr std::size_t kMaxVerifiedRecording = 64 * 1024;

enum class Verdict { verified, malformed, rules, mismatch };

struct VerifiedGame {
    int16_t mode = 0;   // 0 Arcade, 1 Simulation
    int16_t speed = 0;  // frameDelay, 0..5
    bool fastest = false;
    int32_t score = 0;         // as the crash screens judged it, in tens of points
    bool beatRecords = false;  // it raised a record of its mode
};

struct VerifiedTrick {
    int16_t mode = 0;
    BestTrick trick;
};

struct Verification {
    Verdict verdict = Verdict::malformed;
    std::string reason;  // "" when verified; bytes of the file shown escaped
    std::optional<std::string> recordedProgram;
    std::optional<int64_t> recordedRules;
    std::optional<uint64_t> seed;
    std::optional<double> clock;
    bool master = false;
    // The last game played (none when no pass of play was played).
    std::optional<int16_t> mode, speed;
    std::optional<bool> fastest;
    std::vector<VerifiedGame> games;
    std::optional<VerifiedTrick> bestTrick;
    int64_t ticks = 0, passes = 0;
    bool scriptedByPass = false;
    std::string digest;  // SHA-256 of the trace, as --trace writes it
};

struct KeyScript;

// What makes a recording a proof before it is played: its form, what it starts from and
// where it ends, and the rules it was made under. `verified` with an empty reason: it may
// be played (the clip of a shared run asks the same of it).
std::pair<Verdict, std::string> checkBeforePlay(const KeyScript& script, const std::string& name);

// Checks and plays the recording `bytes` (named `name` in a reason) on `backend`, a
// headless one. What the game prints on its text screen goes to standard error.
Verification verifyRecording(std::string_view bytes, const std::string& name,
                             std::unique_ptr<Backend> backend);
// A verification that refused the file before reading it whole (unreadable, oversize).
Verification refusedRecording(const std::string& reason);

// The one line of JSON, without its line end.
std::string verificationJson(const Verification& v);
// The exit status: 0 verified, 2 malformed, 3 other rules or a run not ending where it says.
int verificationStatus(const Verification& v);
