// The harness beside the machine: keys from a script, the recording of every key,
// the per-pass trace, screenshots and the run's tick limit. It watches the machine's
// retraces and keys and the frame loop's passes; the game never calls it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/pass_watcher.h"
#include "harness/key_names.h"
#include "harness/output_file.h"
#include "harness/recorded_files.h"
#include "machine/machine.h"

// A line of a key script: a key that enters the buffer at a tick, or at the start of each
// frame-loop pass from `first` to `last` (a range, "f101-140 b", stays one). A script's
// moments are bounded (harness/key_script.h), so 32 bits hold them: 16 bytes a line.
struct ScriptKey {
    ScriptKey() = default;
    ScriptKey(int64_t at, bool byPass, std::string_view text)
        : first(held(at)), last(first), key(text), atPass(byPass) {}
    // A key at every pass from `from` to `to`.
    static ScriptKey passes(int64_t from, int64_t to, std::string_view text) {
        ScriptKey k(from, true, text);
        k.last = held(to);
        return k;
    }

    // A moment as 32 bits hold it: one beyond them, which no script names, as the last
    // they hold, one before 0 as 0.
    static uint32_t held(int64_t at) {
        return static_cast<uint32_t>(std::clamp<int64_t>(at, 0, UINT32_MAX));
    }

    // How many keys it enters.
    int64_t count() const { return int64_t{last} - int64_t{first} + 1; }

    uint32_t first = 0;
    uint32_t last = 0;
    // Its place in the script; the Recorder numbers them, so that keys of the same
    // moment enter in the order of their lines.
    uint32_t order = 0;
    KeyText key;
    bool atPass = false;
};
static_assert(sizeof(ScriptKey) <= 16, "a script's line stays small");

struct ShotRequest {
    int64_t at = 0;
    bool atPass = false;  // fN: the page pass N drew, just before the exchange
    std::string file;
};

// Writes one screenshot of a page with its colour registers; false with the cause in
// `error`. The PC program's is writeIndexedPng (harness/screenshot.h); the browser has none.
using ShotWriter = std::function<bool(const std::string& file, const std::vector<uint8_t>& page,
                                      const std::array<Rgb6, 256>& palette, std::string& error)>;

struct RecorderSetup {
    std::vector<ScriptKey> script;    // keys to replay, in file order
    bool scripted = false;            // --script given: the player's keys are ignored
    std::string recordFile;           // --record
    std::string traceFile;            // --trace
    std::vector<ShotRequest> shots;   // --shot
    ShotWriter writeShot;             // how the shots are written
    std::optional<int64_t> maxTicks;  // --max-ticks
    std::vector<RecordedFile> recordFiles;  // the data files the recording starts with
    bool endAfterScript = false;            // in a window too, end after the script as headless
    bool master = false;                    // the code word's effect, which recordings name
};

// The pass under way, as the trace reports it.
struct PassMoment {
    int64_t pass = 0;        // from 1 since the program started
    double startTime = 0;    // the time of day as it began
    int64_t startDraws = 0;  // uniform draws made since the seeding, as it began
};

class Recorder final : public MachineWatcher, public PassWatcher {
public:
    // Opens the recording and the trace (ProgramEnd, status 2, when one cannot be created;
    // status 1 when a write fails, here or later: the file and the cause in its reason).
    Recorder(RecorderSetup setup, const MachineSetup& machine);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts watching `m`: keys scripted for tick 0 are waiting from the start. `outer`
    // (if any) watches in its place and passes everything on to this recorder.
    void attach(Machine& m, MachineWatcher* outer = nullptr);

    const PassMoment& moment() const { return moment_; }
    // Whether the program plays with the code word's effect.
    bool master() const { return setup_.master; }
    // The run was stopped by its tick limit (--max-ticks, the script's end or its own
    // limit), at the end of the machine's last retrace.
    bool stoppedAtLimit() const { return stoppedAtLimit_; }

    // Closes the recording and the trace at the end of the program and returns the exit
    // status: `status`, or 1 when a screenshot or a late write failed (already reported)
    // or a screenshot's moment never came (reported here, one line a screenshot).
    int finish(int status);

    // MachineWatcher
    void retraceCame(Machine& m) override;
    void retraceEnded(Machine& m) override;
    void keyEntered(const Machine& m, const std::string& key) override;
    bool takesPlayerKeys() const override { return !setup_.scripted; }
    bool keysAhead() const override { return nextTickKey_ < passKeysBegin_; }

    // PassWatcher
    void passBegun(Machine& m) override;
    void passDrawn(Machine& m) override;
    void passEnded(const GameState& g, const Machine& m, const char* end) override;

private:
    void takeScriptKeysAtTick(Machine& m);
    void takeScriptKeysAtPass(Machine& m);
    bool passKeysAhead() const;
    void writeShot(const Machine& m, std::size_t shot, int page);
    void writeRecording(const std::string& text);

    RecorderSetup setup_;
    // setup_.script, in the order the keys enter: by tick, then by pass, each moment's
    // keys in the order of their lines. A range stays one entry while its passes come.
    std::size_t passKeysBegin_ = 0;
    std::size_t nextTickKey_ = 0;
    std::size_t nextPassKey_ = 0;
    std::vector<uint32_t> passRanges_;  // the entries whose passes have begun, in line order
    int64_t passesTaken_ = -1;          // the keys of passes up to this one have entered
    std::vector<bool> shotTaken_;       // by setup_.shots: its moment came
    int64_t lastTick_ = 0;              // the machine's, as last seen
    PassMoment moment_;
    bool enteringPassKeys_ = false;
    int64_t tickLimit_ = -1;
    bool headless_ = false;
    bool outputFailed_ = false;
    bool stoppedAtLimit_ = false;
    OutputFile record_;
    OutputFile trace_;
};
