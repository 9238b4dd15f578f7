// The machine: everything the game takes from hardware, behind one interface.
//
// The retrace clock, the keyboard buffer, the time of day, the random numbers,
// the bell, the text screen and the two data files all go through a Machine.
// A Backend (an SDL window, or nothing at all when headless) supplies the wall
// clock, the picture, the typed keys and the sound; everything that decides
// the course of a game lives here, so a game is fully determined by its seed,
// its start time of day and its list of (tick, key).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "machine/data_folder.h"
#include "machine/random.h"

// Thrown from deep inside a screen or a wait to end the program: Escape,
// a closed window, a fatal file error, or the end of a headless script.
struct ProgramEnd {
    int status = 0;
    std::string reason;  // for standard error; empty for a normal end
    bool playerLeft = false;  // Escape or a closed window: leave with the credit line
};

// Key texts: one byte, or two bytes (0 and the scan code) for an extended key.
namespace keys {
constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr int kScanUp = 72;
constexpr int kScanDown = 80;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanF1 = 59;  // F1..F10 are 59..68
inline std::string plain(char c) { return std::string(1, c); }
inline std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
}  // namespace keys

// What a back end does for the machine. Only src/platform implements it (and tests).
class Machine;

class Backend {
public:
    virtual ~Backend() = default;
    // Returns at the wall-clock moment of retrace `tick` (headless: at once).
    virtual void waitForTick(int64_t tick) = 0;
    // Shows the screen's shown page with its colour registers.
    virtual void present(const Screen& screen) = 0;
    // Appends the keys typed since the last call; false once the player closed the window.
    virtual bool pollEvents(std::vector<std::string>& keys) = 0;
    virtual void bell() = 0;
    // Return to the text screen: close the window.
    virtual void closeDisplay() = 0;
    // A fatal error the player must see (a message box in a window).
    virtual void showError(const std::string& message) = 0;
    virtual bool headless() const = 0;
    // A data file was saved in the data folder on disk (`name` within it); a browser makes
    // it last here. False, with
    // the cause in `error`, when it could not: the back end has then put the old file back,
    // so the save fails as a save to a full disk does.
    virtual bool fileSaved(const std::string& /*name*/, std::string& /*error*/) { return true; }
};

// The machine as it starts: the time of day at tick 0 and the first run's seed.
struct MachineSetup {
    double startTimeOfDay = 0;          // seconds since midnight
    std::optional<uint64_t> firstSeed;  // --seed (or the script's seed line)
    // The retrace counter's first value (a script's tick line): a run cut from a longer
    // recording starts at the tick it began at, so its times of day come out bit for bit.
    // 0 or more; the counter stops the program rather than pass INT64_MAX.
    int64_t startTick = 0;
    // The text screen's lines (the credit line) go to standard error: for a program whose
    // standard output is its result (--verify's one line of JSON).
    bool textScreenToErrors = false;
    // The ride of the day (harness/ride_of_the_day.h), as days since 1970-01-01: every run,
    // and its play again when the options screen is left, starts as the first, seeded with
    // firstSeed, its time of day from startTimeOfDay again.
    std::optional<int64_t> rideDay = std::nullopt;
};

// The time of day at retrace `tick`: startTimeOfDay + tick / 60, wrapped to 0..86400.
double timeOfDayAt(const MachineSetup& setup, int64_t tick);

// The seed of the first run: --seed, else the time of day at the first tick in milliseconds.
uint64_t firstSeedOf(const MachineSetup& setup);

// The harness beside the machine (harness/recorder.h): it watches the retraces and
// the keys, and may add keys of its own. The machine runs the same without one.
class MachineWatcher {
public:
    virtual ~MachineWatcher() = default;
    // A retrace has come; its picture is not yet presented.
    virtual void retraceCame(Machine& m) = 0;
    // The retrace's typed keys are in the buffer. May add keys or end the program.
    virtual void retraceEnded(Machine& m) = 0;
    // A key arrived at the keyboard (kept, or lost to a full buffer).
    virtual void keyEntered(const Machine& m, const std::string& key) = 0;
    // False while a script plays: the player's keys are then ignored.
    virtual bool takesPlayerKeys() const = 0;
    // True while keys are still to come at a later retrace.
    virtual bool keysAhead() const = 0;
};

class Machine {
public:
    // `data`: where the data files are read and saved.
    Machine(std::unique_ptr<Backend> backend, MachineSetup setup, DataFolder data);
    // Lets `watcher` (nullptr: none) watch the retraces and keys from now on; it must
    // outlive its watch.
    void watch(MachineWatcher* watcher) { watcher_ = watcher; }
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Screen screen;

    // --- Retrace clock and time of day -------------------------------------
    int64_t tick() const { return tick_; }
    // Waits n whole retraces (n <= 0 returns at once); keys are taken at each.
    void waitRetrace(int n);
    // Makes `page` the shown page and returns at the next retrace.
    void showPage(int page);
    // startTimeOfDay + tick / 60, wrapped to 0..86400.
    double timeOfDay() const;

    // --- Keyboard buffer (at most 16 key texts) ----------------------------
    std::string readKey();  // the next waiting key, or "" when none waits
    bool keyWaiting() const { return !buffer_.empty(); }
    // The keys waiting in the buffer, oldest first (the harness cuts recordings with them).
    const std::deque<std::string>& bufferedKeys() const { return buffer_; }
    void discardKeys() { buffer_.clear(); }
    // Read the keyboard until a key arrives, polling once per retrace.
    std::string waitForKey();
    // A key arrives at the keyboard, as if typed; a full buffer loses it.
    void enterKey(const std::string& key);

    // --- Random numbers -----------------------------------------------------
    // Start-up step 2: seeds the generator (--seed at the first start, else
    // INT(time of day x 1000)) and counts a new run.
    void beginRun();
    // The options screen is left and play begins: a ride of the day (MachineSetup::rideDay)
    // seeds again with the day's seed and counts its time of day from the day's clock again;
    // any other run goes on as it is.
    void beginPlay();
    void seedRandom(uint64_t seed);
    double uniform();           // u in [0, 1); counted in draws()
    int oneIn(int n);           // INT(u x n) + 1, so 1..n
    uint64_t seed() const { return seed_; }
    int64_t draws() const { return draws_; }
    int run() const { return run_; }

    // --- Bell and text screen -------------------------------------------------
    void bell();
    int64_t beeps() const { return beeps_; }
    void restoreTextMode();
    void printLine(const std::string& line);  // on the text screen (standard output)
    // Ends the program with a fatal error: text screen, standard error, message box.
    [[noreturn]] void fail(const std::string& message, int status = 1);

    // --- Files of the data folder, read and saved whole ----------------------
    // The whole file, or nullopt with a cause in `error`.
    std::optional<std::string> readFile(const std::string& name, std::string& error);
    // Saves through a temporary file and a rename; on failure the old file stays whole.
    bool saveFile(const std::string& name, const std::string& bytes, std::string& error);

    // Where the data files are.
    const DataFolder& dataFolder() const { return data_; }

    bool headless() const { return backend_->headless(); }

private:
    void takeEvents();
    // The ride of the day from here: the day's seed, the day's time of day at this tick.
    void startTheDay();

    std::unique_ptr<Backend> backend_;
    MachineSetup setup_;
    DataFolder data_;
    MachineWatcher* watcher_ = nullptr;
    int64_t tick_ = 0;
    std::deque<std::string> buffer_;
    SplitMix64 random_;
    uint64_t seed_ = 0;
    int64_t draws_ = 0;
    int run_ = 0;
    int64_t clockFrom_ = 0;  // the tick the time of day counts from: startTimeOfDay there
    int64_t beeps_ = 0;
    bool textMode_ = false;
};

// Every message of the program to standard error starts so.
constexpr const char* kMessagePrefix = "moxyl: ";
// Writes one message to standard error, after the prefix.
void printError(const std::string& message);
