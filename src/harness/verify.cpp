#include "harness/verify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "game/program.h"
#include "harness/key_script.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"
#include "harness/sha256.h"
#include "harness/trace.h"
#include "harness/versions.h"
#include "harness/watcher_in_front.h"

namespace {

// In front of the recorder (which feeds the keys and keeps the tick limit): the trace's
// digest, the passes, the games over with their scores, the records they raised and the
// best trick landed, all as the game reports them.
class ProofWatcher final : public WatcherInFront {
public:
    ProofWatcher(Recorder& recorder, Verification& out)
        : WatcherInFront(recorder, recorder), recorder_(recorder), out_(out) {}

    void passEnded(const GameState& g, const Machine& m, const char* end) override {
        // The same bytes --trace writes, a line a pass.
        digest_.add(traceLine(g, m, recorder_.moment(), end));
        digest_.add("\n");
        ++out_.passes;
        out_.mode = g.gameMode;
        out_.speed = g.frameDelay;
        out_.fastest = g.fastestSpeed == 1;
        WatcherInFront::passEnded(g, m, end);
    }

    void landed(const Machine& m, const LandingJudged& landing) override {
        // A trick landed, not one judged after the crash's screens (nothing of it is kept).
        if (!landing.missed && !landing.afterCrash && out_.mode &&
            (!out_.bestTrick || landing.trick.score > out_.bestTrick->trick.score)) {
            out_.bestTrick = VerifiedTrick{*out_.mode, landing.trick};
        }
        WatcherInFront::landed(m, landing);
    }

    void recordSaved(const Machine& m, const RecordSaved& saved) override {
        if (saved.thisGames && saved.raised) beatRecords_ = true;
        WatcherInFront::recordSaved(m, saved);
    }

    void gameOver(const Machine& m, const GameOver& over) override {
        out_.games.push_back(VerifiedGame{over.gameMode, out_.speed.value_or(0),
                                          out_.fastest.value_or(false), over.score, beatRecords_});
        beatRecords_ = false;
        WatcherInFront::gameOver(m, over);
    }

    std::string digest() { return digest_.hex(); }

private:
    Recorder& recorder_;
    Verification& out_;
    Sha256 digest_;
    bool beatRecords_ = false;  // in the game under way
};

Verification refused(Verification v, Verdict verdict, std::string reason) {
    v.verdict = verdict;
    v.reason = std::move(reason);
    if (verdict == Verdict::malformed) {
        v.seed.reset();
        v.clock.reset();
    }
    return v;
}

bool carries(const KeyScript& script, const std::string& name) {
    return std::any_of(script.files.begin(), script.files.end(),
                       [&name](const RecordedFile& f) { return f.name == name; });
}

// How the play of a recording stopped.
enum class Stop { limit, left, noKeys, failed };

// A float of the game as the trace writes it (9 significant digits), as a JSON number.
double shownFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

const char* modeName(int16_t mode) {
    return mode == 1 ? "sim" : "arcade";
}

template <typename T>
nlohmann::ordered_json orNull(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// What makes a recording a proof before it is played: its form, what it starts from and
// where it ends, and the rules it was made under. An empty reason: it may be played.
std::pair<Verdict, std::string> checkBeforePlay(const KeyScript& script, const std::string& name) {
    if (!script.seed) return {Verdict::malformed, name + ": no seed line"};
    if (!script.clock) return {Verdict::malformed, name + ": no clock line"};
    if (!script.end) {
        return {Verdict::malformed,
                name + ": no end line: a proof says where it ends (the kept runs do)"};
    }
    for (const std::string& file : recordedFileNames()) {
        if (!carries(script, file)) {
            return {Verdict::malformed, name + ": carries no " + file +
                                            ": a proof plays on the "
                                            "data files it began with"};
        }
    }
    const std::string ours = "this program plays rules " + std::to_string(kRulesVersion);
    if (!script.rules) return {Verdict::rules, name + ": names no rules version; " + ours};
    if (*script.rules != kRulesVersion) {
        return {Verdict::rules,
                name + ": recorded under rules " + std::to_string(*script.rules) + "; " + ours};
    }
    return {Verdict::verified, ""};
}

Verification refusedRecording(const std::string& reason) {
    return refused(Verification{}, Verdict::malformed, reason);
}

Verification verifyRecording(std::string_view bytes, const std::string& name,
                             std::unique_ptr<Backend> backend) {
    Verification v;
    if (bytes.size() > kMaxVerifiedRecording) {
        return refused(v, Verdict::malformed,
                       name + ": " + std::to_string(bytes.size()) + " bytes, more than the " +
                           std::to_string(kMaxVerifiedRecording) +
                           " a verified recording may hold");
    }
    std::string error;
    std::optional<KeyScript> script = parseKeyScript(bytes, name, error);
    if (!script) return refused(v, Verdict::malformed, error);
    v.recordedProgram = script->program;
    v.recordedRules = script->rules;
    v.seed = script->seed;
    v.clock = script->clock;
    v.master = script->master.value_or(false);
    v.scriptedByPass = std::any_of(script->keys.begin(), script->keys.end(),
                                   [](const ScriptKey& k) { return k.atPass; });
    if (auto [verdict, reason] = checkBeforePlay(*script, name); verdict != Verdict::verified) {
        return refused(std::move(v), verdict, reason);
    }

    ScriptReplay replay = replayOf(*script);
    MachineSetup& setup = replay.machine;
    // The text screen's lines go to standard error: standard output holds the verdict alone.
    setup.textScreenToErrors = true;
    Recorder recorder(std::move(replay.harness), setup);
    ProofWatcher watcher(recorder, v);
    // The files it carries, in memory: nothing is read from or written to a disk.
    Machine machine(std::move(backend), setup, memoryFolderOf(script->files));
    recorder.attach(machine, &watcher);
    Stop stop = Stop::left;
    std::string failure;
    try {
        // No code word but the recording's: `master 0` and a recording without the
        // line alike play without it.
        runProgram(machine, tailFor(*script, ""), &watcher);
    } catch (const ProgramEnd& end) {
        if (recorder.stoppedAtLimit()) {
            stop = Stop::limit;
        } else if (end.playerLeft) {
            stop = Stop::left;
        } else if (end.status == 0) {
            stop = Stop::noKeys;
        } else {
            stop = Stop::failed;
            failure = end.reason;
        }
    }
    v.ticks = machine.tick() - setup.startTick;
    v.digest = watcher.digest();

    const int64_t end = *script->end;
    const int64_t tick = machine.tick();
    // At a stop by the limit the run ended at its end; at Escape or with no key left the
    // recording says one retrace past the last, so that its last pass is played whole.
    if (stop == Stop::failed) {
        return refused(std::move(v), Verdict::mismatch,
                       name + ": the run stopped at tick " + std::to_string(tick) +
                           " before its end (" + std::to_string(end) + "): " + failure);
    }
    if (stop != Stop::limit && tick + 1 != end) {
        const char* how =
            stop == Stop::left ? "the player left" : "it waited for a key with none left";
        return refused(std::move(v), Verdict::mismatch,
                       name + ": the run ended at tick " + std::to_string(tick) + " (" + how +
                           "), not where it says (end " + std::to_string(end) + ")");
    }
    v.verdict = Verdict::verified;
    return v;
}

std::string verificationJson(const Verification& v) {
    static const char* const kVerdicts[] = {"verified", "malformed", "rules", "mismatch"};
    nlohmann::ordered_json j;
    j["verdict"] = kVerdicts[static_cast<int>(v.verdict)];
    j["reason"] = v.reason;
    j["program"] = kProgramVersion;
    j["rules"] = kRulesVersion;
    j["recordedProgram"] = orNull(v.recordedProgram);
    j["recordedRules"] = orNull(v.recordedRules);
    j["seed"] = orNull(v.seed);
    // A whole clock as an integer, as the recording writes it; else its exact double.
    if (!v.clock) {
        j["clock"] = nullptr;
    } else if (*v.clock == std::floor(*v.clock)) {
        j["clock"] = static_cast<int64_t>(*v.clock);
    } else {
        j["clock"] = *v.clock;
    }
    j["master"] = v.master;
    j["mode"] =
        v.mode ? nlohmann::ordered_json(modeName(*v.mode)) : nlohmann::ordered_json(nullptr);
    j["speed"] = orNull(v.speed);
    j["fastest"] = orNull(v.fastest);
    j["games"] = nlohmann::ordered_json::array();
    for (const VerifiedGame& g : v.games) {
        j["games"].push_back({{"mode", modeName(g.mode)},
                              {"speed", g.speed},
                              {"fastest", g.fastest},
                              {"score", g.score},
                              {"beatRecords", g.beatRecords}});
    }
    if (v.bestTrick) {
        const BestTrick& t = v.bestTrick->trick;
        j["bestTrick"] = {{"mode", modeName(v.bestTrick->mode)},
                          {"score", t.score},
                          {"flips", t.flips},
                          {"name", t.name},
                          {"rolls", t.rolls},
                          {"spin", t.spin},
                          {"extras", t.extras},
                          {"landing", shownFloat(t.landing)}};
    } else {
        j["bestTrick"] = nullptr;
    }
    j["ticks"] = v.ticks;
    j["passes"] = v.passes;
    j["scriptedByPass"] = v.scriptedByPass;
    j["digest"] = v.digest;
    // Reasons show a file's bytes escaped; should anything else hold a byte that is not
    // UTF-8, it is replaced rather than refused.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int verificationStatus(const Verification& v) {
    switch (v.verdict) {
        case Verdict::verified:
            return 0;
        case Verdict::malformed:
            return 2;
        case Verdict::rules:
        case Verdict::mismatch:
            return 3;
    }
    return 2;
}
