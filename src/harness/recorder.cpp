#include "harness/recorder.h"

#include <algorithm>
#include <utility>

#include "harness/key_names.h"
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
        std::string head = seedLine(firstSeedOf(machine)) + clockLine(machine.startTimeOfDay);
        if (machine.startTick != 0) head += tickLine(machine.startTick);
        for (const RecordedFile& file : setup_.recordFiles) head += fileLine(file);
        writeRecording(head);
    }
    if (!setup_.traceFile.empty() && !trace_.open(setup_.traceFile, error)) {
        throw ProgramEnd{2, setup_.traceFile + ": cannot write the trace: " + error};
    }
    // Scripted keys are replayed in order of their moment; ties keep file order. They
    // move out of the setup: a long script is held once, not twice.
    for (ScriptKey& k : setup_.script) (k.atPass ? passKeys_ : tickKeys_).push_back(std::move(k));
    std::vector<ScriptKey>().swap(setup_.script);
    auto byMoment = [](const ScriptKey& a, const ScriptKey& b) { return a.at < b.at; };
    std::stable_sort(tickKeys_.begin(), tickKeys_.end(), byMoment);
    std::stable_sort(passKeys_.begin(), passKeys_.end(), byMoment);
}

void Recorder::attach(Machine& m, MachineWatcher* outer) {
    m.watch(outer ? outer : this);
    // A watched recording ends with its script in a window too, as a headless run does.
    headless_ = m.headless() || setup_.endAfterScript;
    if (setup_.maxTicks) {
        tickLimit_ = *setup_.maxTicks;
    } else if (headless_) {
        // Counted from the first tick, which a cut recording sets later than 0.
        tickLimit_ = afterScript(std::max(m.tick(), tickKeys_.empty() ? 0 : tickKeys_.back().at));
    }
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
    for (const ShotRequest& shot : setup_.shots) {
        if (!shot.atPass && shot.at == m.tick()) writeShot(m, m.screen.shownPage, shot.file);
    }
}

void Recorder::retraceEnded(Machine& m) {
    takeScriptKeysAtTick(m);
    if (tickLimit_ >= 0 && m.tick() >= tickLimit_) {
        throw ProgramEnd{0, "stopped after " + std::to_string(m.tick()) + " retraces"};
    }
}

void Recorder::takeScriptKeysAtTick(Machine& m) {
    while (nextTickKey_ < tickKeys_.size() && tickKeys_[nextTickKey_].at <= m.tick()) {
        m.enterKey(tickKeys_[nextTickKey_++].key);
    }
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
    const bool keysWereAhead = nextPassKey_ < passKeys_.size();
    while (nextPassKey_ < passKeys_.size() && passKeys_[nextPassKey_].at <= moment_.pass) {
        m.enterKey(passKeys_[nextPassKey_++].key);
    }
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
    for (const ShotRequest& shot : setup_.shots) {
        if (shot.atPass && shot.at == moment_.pass) writeShot(m, m.screen.drawPage, shot.file);
    }
}

void Recorder::passEnded(const GameState& g, const Machine& m, const char* end) {
    if (!trace_.isOpen()) return;
    std::string error;
    if (!trace_.write(traceLine(g, m, moment_, end) + '\n', error)) {
        throw ProgramEnd{1, setup_.traceFile + ": cannot write the trace: " + error};
    }
}

void Recorder::writeShot(const Machine& m, int page, const std::string& file) {
    std::string error = "this program writes no screenshots";
    if (!setup_.writeShot ||
        !setup_.writeShot(file, m.screen.page(page), m.screen.palette, error)) {
        printError(file + ": cannot write the screenshot: " + error);
        outputFailed_ = true;
    }
}
