#include "harness/recorder.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "harness/key_names.h"
#include "harness/recording_head.h"
#include "harness/trace.h"

namespace {

// A headless run without --max-ticks ends this long after its last scripted key.
constexpr int64_t kTicksAfterScript = 3600;

// The tick that ends a run after the last scripted moment; a key scripted for
// the end of time (the largest tick a script can name) never runs the limit over.
int64_t afterScript(int64_t lastMoment) {
    return lastMoment > INT64_MAX - kTicksAfterScript ? INT64_MAX : lastMoment + kTicksAfterScript;
}

}  // namespace

Recorder::Recorder(RecorderSetup setup, const MachineSetup& machine) : setup_(std::move(setup)) {
    std::string error;
    if (!setup_.recordFile.empty()) {
        if (!record_.open(setup_.recordFile, error)) {
            throw ProgramEnd{2, setup_.recordFile + ": cannot write the recording: " + error};
        }
        // The first start seeds from the clock when no seed is given; say so explicitly.
        writeRecording(recordingHead({firstSeedOf(machine), machine.startTimeOfDay, setup_.master,
                                      machine.startTick, &setup_.recordFiles}));
    }
    if (!setup_.traceFile.empty() && !trace_.open(setup_.traceFile, error)) {
        throw ProgramEnd{2, setup_.traceFile + ": cannot write the trace: " + error};
    }
    // Scripted keys are replayed in order of their moment; ties keep file order. Sorted
    // where they stand, with nothing allocated: a long script is held once, not twice.
    std::vector<ScriptKey>& keys = setup_.script;
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i].order = static_cast<uint32_t>(i);
    std::sort(keys.begin(), keys.end(), [](const ScriptKey& a, const ScriptKey& b) {
        return std::tie(a.atPass, a.first, a.order) < std::tie(b.atPass, b.first, b.order);
    });
    passKeysBegin_ = static_cast<std::size_t>(
        std::partition_point(keys.begin(), keys.end(),
                             [](const ScriptKey& k) { return !k.atPass; }) -
        keys.begin());
    nextPassKey_ = passKeysBegin_;
    shotTaken_.assign(setup_.shots.size(), false);
}

void Recorder::attach(Machine& m, MachineWatcher* outer) {
    m.watch(outer ? outer : this);
    // A watched recording ends with its script in a window too, as a headless run does.
    headless_ = m.headless() || setup_.endAfterScript;
    if (setup_.maxTicks) {
        tickLimit_ = *setup_.maxTicks;
    } else if (headless_) {
        // Counted from the first tick, which a cut recording sets later than 0.
        const int64_t lastTickKey =
            passKeysBegin_ == 0 ? 0 : setup_.script[passKeysBegin_ - 1].first;
        tickLimit_ = afterScript(std::max(m.tick(), lastTickKey));
    }
    lastTick_ = m.tick();
    takeScriptKeysAtTick(m);
}

int Recorder::finish(int status) {
    std::string error;
    if (!record_.close(error)) {
        printError(setup_.recordFile + ": cannot write the recording: " + error);
        outputFailed_ = true;
    }
    if (!trace_.close(error)) {
        printError(setup_.traceFile + ": cannot write the trace: " + error);
        outputFailed_ = true;
    }
    // A screenshot asked for and never written is a fault of the run, not a success.
    for (std::size_t i = 0; i < setup_.shots.size(); ++i) {
        if (shotTaken_[i]) continue;
        const ShotRequest& shot = setup_.shots[i];
        printError(shot.file + ": no screenshot: the run ended at tick " +
                   std::to_string(lastTick_) + " (pass " + std::to_string(moment_.pass) +
                   "), before " + (shot.atPass ? "pass " : "tick ") + std::to_string(shot.at));
        outputFailed_ = true;
    }
    return status == 0 && outputFailed_ ? 1 : status;
}

void Recorder::writeRecording(const std::string& text) {
    std::string error;
    if (!record_.write(text, error)) {
        throw ProgramEnd{1, setup_.recordFile + ": cannot write the recording: " + error};
    }
}

// --- Retraces and keys -------------------------------------------------------

void Recorder::retraceCame(Machine& m) {
    lastTick_ = m.tick();
    for (std::size_t i = 0; i < setup_.shots.size(); ++i) {
        const ShotRequest& shot = setup_.shots[i];
        if (!shot.atPass && shot.at == m.tick()) writeShot(m, i, m.screen.shownPage);
    }
}

void Recorder::retraceEnded(Machine& m) {
    lastTick_ = m.tick();
    takeScriptKeysAtTick(m);
    if (tickLimit_ >= 0 && m.tick() >= tickLimit_) {
        stoppedAtLimit_ = true;
        throw ProgramEnd{0, "stopped after " + std::to_string(m.tick()) + " retraces"};
    }
}

void Recorder::takeScriptKeysAtTick(Machine& m) {
    const std::vector<ScriptKey>& keys = setup_.script;
    while (nextTickKey_ < passKeysBegin_ && keys[nextTickKey_].first <= m.tick()) {
        m.enterKey(keys[nextTickKey_++].key.str());
    }
}

bool Recorder::passKeysAhead() const {
    return nextPassKey_ < setup_.script.size() || !passRanges_.empty();
}

void Recorder::takeScriptKeysAtPass(Machine& m) {
    const std::vector<ScriptKey>& keys = setup_.script;
    const int64_t pass = moment_.pass;
    // The entries whose first pass has come join those under way, all in line order.
    const std::size_t under = passRanges_.size();
    while (nextPassKey_ < keys.size() && keys[nextPassKey_].first <= pass) {
        passRanges_.push_back(static_cast<uint32_t>(nextPassKey_++));
    }
    auto byLine = [&keys](uint32_t a, uint32_t b) { return keys[a].order < keys[b].order; };
    if (passRanges_.size() != under) {
        std::sort(passRanges_.begin() + static_cast<std::ptrdiff_t>(under), passRanges_.end(),
                  byLine);
        std::inplace_merge(passRanges_.begin(),
                           passRanges_.begin() + static_cast<std::ptrdiff_t>(under),
                           passRanges_.end(), byLine);
    }
    // Each enters its key for every one of its passes since the last pass taken (for
    // all but a key of pass 0, which enters with those of pass 1, that is this one), and
    // stays while passes of it are to come.
    std::size_t kept = 0;
    for (uint32_t i : passRanges_) {
        const ScriptKey& k = keys[i];
        const int64_t due =
            std::min<int64_t>(pass, k.last) - std::max<int64_t>(k.first, passesTaken_ + 1) + 1;
        for (int64_t n = 0; n < due; ++n) m.enterKey(k.key.str());
        if (k.last > pass) passRanges_[kept++] = i;
    }
    passRanges_.resize(kept);
    passesTaken_ = pass;
}

void Recorder::keyEntered(const Machine& m, const std::string& key) {
    if (!record_.isOpen()) return;
    // A key that entered at the start of a pass is recorded by its pass: between that
    // pass's tick and its start the previous pass still reads the keyboard.
    writeRecording(keyLine(enteringPassKeys_, enteringPassKeys_ ? moment_.pass : m.tick(), key));
}

// --- Frame-loop passes -------------------------------------------------------

void Recorder::passBegun(Machine& m) {
    moment_ = PassMoment{moment_.pass + 1, m.timeOfDay(), m.draws()};
    enteringPassKeys_ = true;
    const bool keysWereAhead = passKeysAhead();
    takeScriptKeysAtPass(m);
    enteringPassKeys_ = false;
    // Without --max-ticks the limit is the last scripted tick or pass plus 3,600 ticks. A
    // scripted pass is still to come as long as passes come: each pass that begins with
    // one ahead (or enters the last) moves the limit on, so an f-key after the last t-key
    // still arrives, and a screen that makes no passes still ends the run.
    if (headless_ && !setup_.maxTicks && keysWereAhead) {
        tickLimit_ = std::max(tickLimit_, afterScript(m.tick()));
    }
}

void Recorder::passDrawn(Machine& m) {
    for (std::size_t i = 0; i < setup_.shots.size(); ++i) {
        const ShotRequest& shot = setup_.shots[i];
        if (shot.atPass && shot.at == moment_.pass) writeShot(m, i, m.screen.drawPage);
    }
}

void Recorder::passEnded(const GameState& g, const Machine& m, const char* end) {
    if (!trace_.isOpen()) return;
    std::string error;
    if (!trace_.write(traceLine(g, m, moment_, end) + '\n', error)) {
        throw ProgramEnd{1, setup_.traceFile + ": cannot write the trace: " + error};
    }
}

void Recorder::writeShot(const Machine& m, std::size_t shot, int page) {
    shotTaken_[shot] = true;
    const std::string& file = setup_.shots[shot].file;
    std::string error = "this program writes no screenshots";
    if (!setup_.writeShot ||
        !setup_.writeShot(file, m.screen.page(page), m.screen.palette, error)) {
        printError(file + ": cannot write the screenshot: " + error);
        outputFailed_ = true;
    }
}
