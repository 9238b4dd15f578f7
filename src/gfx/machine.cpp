#include "gfx/machine.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "gfx/files.h"
#include "gfx/key_names.h"
#include "gfx/screenshot.h"

namespace {

constexpr std::size_t kKeyBufferSize = 16;
constexpr double kRetracesPerSecond = 60.0;
constexpr double kSecondsPerDay = 86400.0;
// A headless run without --max-ticks ends this long after its last scripted key.
constexpr int64_t kTicksAfterScript = 3600;

// The tick that ends a run after the last scripted moment; a key scripted for
// the end of time (the largest tick a script can name) never runs the limit over.
int64_t afterScript(int64_t lastMoment) {
    return lastMoment > INT64_MAX - kTicksAfterScript ? INT64_MAX : lastMoment + kTicksAfterScript;
}

// A run that has no seed of its own seeds from the time of day, in milliseconds.
uint64_t seedFromClock(double timeOfDay) { return static_cast<uint64_t>(std::floor(timeOfDay * 1000.0)); }

}  // namespace

Machine::Machine(std::unique_ptr<Backend> backend, MachineSetup setup)
    : backend_(std::move(backend)), setup_(std::move(setup)) {
    if (!setup_.recordFile.empty()) {
        record_.open(setup_.recordFile, std::ios::binary | std::ios::trunc);
        if (!record_) throw ProgramEnd{2, setup_.recordFile + ": cannot write the recording"};
        // The first start seeds from the clock when no seed is given; say so explicitly.
        uint64_t firstSeed = setup_.firstSeed.value_or(seedFromClock(setup_.startTimeOfDay));
        record_ << seedLine(firstSeed) << clockLine(setup_.startTimeOfDay);
        record_.flush();
    }
    if (!setup_.traceFile.empty()) {
        trace_.open(setup_.traceFile, std::ios::binary | std::ios::trunc);
        if (!trace_) throw ProgramEnd{2, setup_.traceFile + ": cannot write the trace"};
    }
    // Scripted keys are replayed in order of their moment; ties keep file order. They
    // move out of the setup: a long script is held once, not twice.
    for (ScriptKey& k : setup_.script) (k.atPass ? passKeys_ : tickKeys_).push_back(std::move(k));
    std::vector<ScriptKey>().swap(setup_.script);
    auto byMoment = [](const ScriptKey& a, const ScriptKey& b) { return a.at < b.at; };
    std::stable_sort(tickKeys_.begin(), tickKeys_.end(), byMoment);
    std::stable_sort(passKeys_.begin(), passKeys_.end(), byMoment);
    if (!passKeys_.empty()) lastScriptedPass_ = passKeys_.back().at;

    if (setup_.maxTicks) {
        tickLimit_ = *setup_.maxTicks;
    } else if (backend_->headless()) {
        tickLimit_ = afterScript(tickKeys_.empty() ? 0 : tickKeys_.back().at);
    }
    takeScriptKeysAtTick();
}

Machine::~Machine() = default;

// --- Retrace clock ---------------------------------------------------------

void Machine::waitRetrace(int n) {
    for (int i = 0; i < n; ++i) {
        ++tick_;
        backend_->waitForTick(tick_);
        for (const ShotRequest& shot : setup_.shots) {
            if (!shot.atPass && shot.at == tick_) writeShot(screen.shownPage, shot.file);
        }
        backend_->present(screen);
        takeEvents();
        if (tickLimit_ >= 0 && tick_ >= tickLimit_) {
            throw ProgramEnd{0, "stopped after " + std::to_string(tick_) + " retraces"};
        }
    }
}

void Machine::showPage(int page) {
    screen.shownPage = page & 1;
    waitRetrace(1);
}

double Machine::timeOfDay() const {
    double t = std::fmod(setup_.startTimeOfDay + static_cast<double>(tick_) / kRetracesPerSecond,
                         kSecondsPerDay);
    return t < 0 ? t + kSecondsPerDay : t;
}

// --- Keyboard ----------------------------------------------------------------

void Machine::takeEvents() {
    std::vector<std::string> typed;
    bool open = backend_->pollEvents(typed);
    if (!open) {
        // Closing the window ends the program as Escape in play does.
        throw ProgramEnd{0, "", true};
    }
    if (!setup_.scripted) {
        for (const std::string& k : typed) pushKey(k, false);
    }
    takeScriptKeysAtTick();
}

void Machine::takeScriptKeysAtTick() {
    while (nextTickKey_ < tickKeys_.size() && tickKeys_[nextTickKey_].at <= tick_) {
        pushKey(tickKeys_[nextTickKey_++].key, false);
    }
}

void Machine::pushKey(const std::string& key, bool atPass) {
    if (record_.is_open()) {
        // A key that entered at the start of a pass is recorded by its pass: between that
        // pass's tick and its start the previous pass still reads the keyboard.
        record_ << keyLine(atPass, atPass ? pass_ : tick_, key);
        record_.flush();
    }
    // The buffer holds 16 keys; further keys are lost, as on a full PC keyboard buffer.
    if (buffer_.size() < kKeyBufferSize) buffer_.push_back(key);
}

std::string Machine::readKey() {
    if (buffer_.empty()) return {};
    std::string k = std::move(buffer_.front());
    buffer_.pop_front();
    return k;
}

std::string Machine::waitForKey() {
    while (buffer_.empty()) {
        // Headless, nobody else can press a key: the run is over.
        // Keys by pass cannot come while the frame loop is held up in a wait.
        if (backend_->headless() && nextTickKey_ >= tickKeys_.size()) {
            throw ProgramEnd{0, "waiting for a key and the script has none left"};
        }
        waitRetrace(1);
    }
    return readKey();
}

// --- Random numbers ------------------------------------------------------------

void Machine::beginRun() {
    ++run_;
    if (run_ == 1 && setup_.firstSeed) {
        seedRandom(*setup_.firstSeed);
    } else {
        seedRandom(seedFromClock(timeOfDay()));
    }
}

void Machine::seedRandom(uint64_t seed) {
    seed_ = seed;
    random_.state = seed;
    draws_ = 0;
}

double Machine::uniform() {
    ++draws_;
    return random_.uniform();
}

int Machine::oneIn(int n) { return static_cast<int>(std::floor(uniform() * n)) + 1; }

// --- Bell and text screen ------------------------------------------------------

void Machine::bell() {
    ++beeps_;
    backend_->bell();
}

void Machine::restoreTextMode() {
    if (textMode_) return;
    textMode_ = true;
    backend_->closeDisplay();
}

void Machine::printLine(const std::string& line) { std::cout << line << '\n' << std::flush; }

void Machine::fail(const std::string& message, int status) {
    restoreTextMode();
    backend_->showError(message);
    throw ProgramEnd{status, message};
}

// --- Files -----------------------------------------------------------------------

std::optional<std::string> Machine::readFile(const std::string& name, std::string& error) {
    return readWholeFile(name, error);
}

bool Machine::saveFile(const std::string& name, const std::string& bytes, std::string& error) {
    return saveFileAtomically(name, bytes, error) && backend_->fileSaved(name, error);
}

// --- Frame-loop passes -------------------------------------------------------

void Machine::beginPass() {
    ++pass_;
    passStartTime_ = timeOfDay();
    passStartDraws_ = draws_;
    while (nextPassKey_ < passKeys_.size() && passKeys_[nextPassKey_].at <= pass_) {
        pushKey(passKeys_[nextPassKey_++].key, true);
    }
    if (lastScriptedPass_ > 0 && pass_ == lastScriptedPass_ && !setup_.maxTicks) {
        tickLimit_ = std::max(tickLimit_, afterScript(tick_));
    }
}

void Machine::passDrawn() {
    for (const ShotRequest& shot : setup_.shots) {
        if (shot.atPass && shot.at == pass_) writeShot(screen.drawPage, shot.file);
    }
}

void Machine::writeShot(int page, const std::string& file) {
    std::string error;
    if (!writeIndexedPng(file, screen.pages[page & 1], screen.palette, error)) {
        std::cerr << file << ": cannot write the screenshot: " << error << '\n';
    }
}
