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
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/kit.h"
#include "gfx/random.h"

// Thrown from deep inside a screen or a wait to end the program: Escape,
// a closed window, a fatal file error, or the end of a headless script.
struct ProgramEnd {
    int status = 0;
    std::string reason;  // for standard error; empty for a normal end
    bool windowClosed = false;  // the player closed the window: leave as Escape does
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

// What a back end does for the machine. Only src/gfx implements it.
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
    // A data file was saved in the current folder; a browser makes it last here. False, with
    // the cause in `error`, when it could not: the back end has then put the old file back,
    // so the save fails as a save to a full disk does.
    virtual bool fileSaved(const std::string& /*name*/, std::string& /*error*/) { return true; }
};

// A key of a key script: enters the buffer at a tick, or at the start of a frame-loop pass.
struct ScriptKey {
    int64_t at = 0;
    bool atPass = false;
    std::string key;
};

struct ShotRequest {
    int64_t at = 0;
    bool atPass = false;  // fN: the page pass N drew, just before the exchange
    std::string file;
};

struct MachineSetup {
    double startTimeOfDay = 0;           // seconds since midnight
    std::optional<uint64_t> firstSeed;   // --seed (or the script's seed line)
    std::vector<ScriptKey> script;       // keys to replay, in file order
    bool scripted = false;               // --script given: the player's keys are ignored
    std::string recordFile;              // --record
    std::string traceFile;               // --trace
    std::vector<ShotRequest> shots;      // --shot
    std::optional<int64_t> maxTicks;     // --max-ticks
};

class Machine {
public:
    Machine(std::unique_ptr<Backend> backend, MachineSetup setup);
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
    void discardKeys() { buffer_.clear(); }
    // Read the keyboard until a key arrives, polling once per retrace.
    std::string waitForKey();
    // Puts a key straight into the buffer, as if typed (tests and tools).
    void pushTestKey(const std::string& key) { pushKey(key, false); }

    // --- Random numbers -----------------------------------------------------
    // Start-up step 2: seeds the generator (--seed at the first start, else
    // INT(time of day x 1000)) and counts a new run.
    void beginRun();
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

    // --- Files in the current folder, read and saved whole -------------------
    // The whole file, or nullopt with a cause in `error`.
    std::optional<std::string> readFile(const std::string& name, std::string& error);
    // Saves through a temporary file and a rename; on failure the old file stays whole.
    bool saveFile(const std::string& name, const std::string& bytes, std::string& error);

    // --- Frame-loop passes: scripted keys, trace and screenshots -------------
    // Called at the start of every pass of the frame loop.
    void beginPass();
    // Called with the pass's page complete, just before the page exchange.
    void passDrawn();
    int64_t pass() const { return pass_; }
    double passStartTime() const { return passStartTime_; }
    int64_t passStartDraws() const { return passStartDraws_; }
    std::ostream* trace() { return trace_.is_open() ? &trace_ : nullptr; }
    bool headless() const { return backend_->headless(); }

private:
    void takeEvents();
    void takeScriptKeysAtTick();
    void pushKey(const std::string& key, bool atPass);
    void writeShot(int page, const std::string& file);
    void noteLimit(int64_t tick);

    std::unique_ptr<Backend> backend_;
    MachineSetup setup_;
    int64_t tick_ = 0;
    std::deque<std::string> buffer_;
    std::vector<ScriptKey> tickKeys_;  // scripted keys by tick, in order
    std::vector<ScriptKey> passKeys_;  // scripted keys by pass, in order
    std::size_t nextTickKey_ = 0;
    std::size_t nextPassKey_ = 0;
    SplitMix64 random_;
    uint64_t seed_ = 0;
    int64_t draws_ = 0;
    int run_ = 0;
    int64_t beeps_ = 0;
    int64_t pass_ = 0;
    double passStartTime_ = 0;
    int64_t passStartDraws_ = 0;
    int64_t tickLimit_ = -1;
    int64_t lastScriptedPass_ = 0;
    std::ofstream record_;
    std::ofstream trace_;
    bool textMode_ = false;
};
