// Clips: what the screen showed from one moment to another, as an animated GIF.
// The page is 8-bit indexed, as GIF is: each frame holds palette indices, and the
// colour registers of its moment as its colour table (the first frame's is the
// global table, a later frame has a local one when the registers changed). A frame
// covers only the rectangle whose colours changed; its delay comes from the retrace
// ticks at 60 Hz, rounded so that the total time stays right. A clip goes to its file,
// which appears whole, or stays in memory as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/pass_watcher.h"
#include "harness/recorder.h"
#include "harness/watcher_in_front.h"
#include "machine/machine.h"

struct ClipRequest {
    ShotRequest from;  // tN: from the picture presented at tick N; fN: from pass N's first retrace
    ShotRequest to;    // tN: to the picture presented at tick N; fN: to pass N's last retrace
    std::string file;  // FILE.gif; for a clip kept in memory, only the name its messages give
    // A clip the run ends before its last moment: with `whole`, an error, and no file is
    // left (a clip asked for on the command line); without, written up to the run's end
    // (the clip of a run so far, whose replay ends where the run stood).
    bool whole = false;
    // The GIF kept in memory (ClipRecorder::gif) and no file written: the clip of a shared
    // run, made where the process may create no file (the board's sandbox) or handed on as
    // bytes (the page).
    bool inMemory = false;
};

// The largest clip kept in memory: far more than five seconds of any picture the game draws.
constexpr std::size_t kLargestMemoryClip = std::size_t{64} << 20;

// Reads "FROM-TO:FILE.gif" with FROM and TO both tN or both fN, TO not before FROM, as a
// whole clip; nullopt with what is wrong in `why` when it is not of that form.
std::optional<ClipRequest> parseClip(const std::string& text, std::string& why);

// A viewer shows a delay under this many hundredths as a tenth of a second: a picture
// that would last less is left out and the next one shows from its moment.
constexpr int kShortestDelay = 2;

// The delay in hundredths of a second from tick `a` to tick `b` of a clip that starts
// at `first`: the difference of the two moments rounded, so delays add up right.
int clipDelay(int64_t first, int64_t a, int64_t b);

// Removes what clips stopped by a kill or a power cut left in `folder`: NAME.gif.XXXXXX
// files of a minute ago or more that hold a GIF's beginning or nothing. `name` (a file
// name, FILE.gif) limits it to that clip's; "" takes any clip's.
void removeStaleClipFiles(const std::string& folder, const std::string& name = "");

class GifWriter;

// Watches in front of the next watcher (the recorder, or the run keeper) and writes
// the clip as its moments come.
class ClipRecorder final : public WatcherInFront {
public:
    ClipRecorder(ClipRequest request, MachineWatcher& nextMachine, PassWatcher& nextPass);
    ~ClipRecorder() override;
    ClipRecorder(const ClipRecorder&) = delete;
    ClipRecorder& operator=(const ClipRecorder&) = delete;

    // The program has ended: a clip that reached its last moment is written; one begun
    // and cut short is written up to here, or, when whole, removed. False (the cause on
    // standard error) when no clip was written. `runFailed`: the run ended on an error it
    // reported itself; an unfinished clip is then removed without a second message.
    bool finish(const Machine& m, bool runFailed = false);
    // The GIF of a clip kept in memory, once finish has said it was written.
    const std::string& gif() const { return bytes_; }

    void retraceCame(Machine& m) override;
    void passBegun(Machine& m) override;
    void passEnded(const GameState& g, const Machine& m, const char* end) override;

private:
    void capture(const Machine& m);
    void close(int64_t endTick);

    ClipRequest request_;
    int64_t pass_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool failed_ = false;
    std::unique_ptr<GifWriter> gif_;
    std::string bytes_;
};
