#include "machine/machine.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t kKeyBufferSize = 16;
constexpr double kRetracesPerSecond = 60.0;
constexpr double kSecondsPerDay = 86400.0;

// A run that has no seed of its own seeds from the time of day, in milliseconds.
uint64_t seedFromClock(double timeOfDay) { return static_cast<uint64_t>(std::floor(timeOfDay * 1000.0)); }

}  // namespace

double timeOfDayAt(const MachineSetup& setup, int64_t tick) {
    double t = std::fmod(setup.startTimeOfDay + static_cast<double>(tick) / kRetracesPerSecond,
                         kSecondsPerDay);
    return t < 0 ? t + kSecondsPerDay : t;
}

uint64_t firstSeedOf(const MachineSetup& setup) {
    return setup.firstSeed.value_or(seedFromClock(timeOfDayAt(setup, setup.startTick)));
}

Machine::Machine(std::unique_ptr<Backend> backend, MachineSetup setup, DataFolder data)
    : backend_(std::move(backend)),
      setup_(std::move(setup)),
      data_(std::move(data)),
      tick_(setup_.startTick),
      clockFrom_(setup_.rideDay ? setup_.startTick : 0) {}

Machine::~Machine() = default;

// --- Retrace clock ---------------------------------------------------------

void Machine::waitRetrace(int n) {
    for (int i = 0; i < n; ++i) {
        // The counter never wraps round to the past: a run set to start near its end (a
        // key script's start is kept far below it) stops there.
        if (tick_ == INT64_MAX) throw ProgramEnd{1, "the retrace counter has reached its end"};
        ++tick_;
        // The back end counts its wall clock from the first tick, whatever number it has.
        backend_->waitForTick(tick_ - setup_.startTick);
        if (watcher_) watcher_->retraceCame(*this);
        backend_->present(screen);
        takeEvents();
    }
}

void Machine::showPage(int page) {
    screen.shownPage = page & 1;
    waitRetrace(1);
}

double Machine::timeOfDay() const {
    return timeOfDayAt(setup_, tick_ - clockFrom_);
}

// --- Keyboard ----------------------------------------------------------------

void Machine::takeEvents() {
    std::vector<std::string> typed;
    bool open = backend_->pollEvents(typed);
    if (!open) {
        // Closing the window ends the program as Escape in play does.
        throw ProgramEnd{0, "", true};
    }
    if (!watcher_ || watcher_->takesPlayerKeys()) {
        for (const std::string& k : typed) enterKey(k);
    }
    if (watcher_) watcher_->retraceEnded(*this);
}

void Machine::enterKey(const std::string& key) {
    if (watcher_) watcher_->keyEntered(*this, key);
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
        if (backend_->headless() && !(watcher_ && watcher_->keysAhead())) {
            throw ProgramEnd{0, "waiting for a key and the script has none left"};
        }
        waitRetrace(1);
    }
    return readKey();
}

// --- Random numbers ------------------------------------------------------------

void Machine::beginRun() {
    ++run_;
    if (setup_.rideDay) {
        // Mend: The ride of the day.
        // The original seeded every restart from the clock; each run of the day's ride
        // starts as its first did, from the day's seed at the day's time of day.
        startTheDay();
    } else if (run_ == 1 && setup_.firstSeed) {
        seedRandom(*setup_.firstSeed);
    } else {
        seedRandom(seedFromClock(timeOfDay()));
    }
}

void Machine::beginPlay() {
    if (!setup_.rideDay) return;
    // Mend: The ride of the day.
    // The title and options screens draw numbers and read the clock on every pass, for as
    // long as the player stays on them: play starts afresh from the day's seed at the day's
    // time of day, so its ramps follow from the date and the keys of play alone.
    startTheDay();
}

void Machine::startTheDay() {
    clockFrom_ = tick_;
    seedRandom(firstSeedOf(setup_));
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

// Through the C library's streams rather than the C++ library's, which would bring their
// locales into the browser's game module, where nothing else uses them.
void Machine::printLine(const std::string& line) {
    std::FILE* out = setup_.textScreenToErrors ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void printError(const std::string& message) {
    const std::string text = kMessagePrefix + message + '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void Machine::fail(const std::string& message, int status) {
    restoreTextMode();
    backend_->showError(message);
    throw ProgramEnd{status, message};
}

// --- Files -----------------------------------------------------------------------

std::optional<std::string> Machine::readFile(const std::string& name, std::string& error) {
    return data_.read(name, error);
}

bool Machine::saveFile(const std::string& name, const std::string& bytes, std::string& error) {
    std::optional<std::string> before = data_.lastSeen(name);
    if (!data_.save(name, bytes, error)) return false;
    if (data_.onDisk() && !backend_->fileSaved(name, error)) {
        // The back end has put the old file back: the program has not saved it after all.
        data_.setLastSeen(name, std::move(before));
        return false;
    }
    return true;
}
