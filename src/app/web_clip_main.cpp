// The page's clip maker, a module of its own (no main: its worker calls it) that the
// page starts in a worker the first time a clip is asked for: the game's first picture
// never waits for the clip encoder, and the game plays on while the clip is made. It
// replays the run's recording so far on a headless machine (harness/run_clip.cpp) and
// keeps the GIF, or the cause it could not be made, until the worker's script
// (web/clip_worker.js) has read it.
#include <cstdint>
#include <optional>
#include <string>

#include "harness/run_clip.h"
#include "platform/headless_backend.h"

namespace {

// The last clip's bytes, or the cause it failed.
std::string made;

}  // namespace

extern "C" {

// Makes the clip of ticks `from` to `to` of the run `recording` (a key script as the run
// keeper cuts it), played with the command-line tail `tail`: 1 when the GIF is made, 0
// when not; either way moxylClipData and moxylClipSize then give the GIF or the cause.
int moxylMakeClip(const char* recording, const char* tail, double from, double to) {
    std::string error;
    std::optional<std::string> gif =
        clipOfRun(recording, tail, static_cast<int64_t>(from), static_cast<int64_t>(to),
                  makeHeadlessBackend(), error);
    made = gif ? std::move(*gif) : error;
    return gif ? 1 : 0;
}

const char* moxylClipData() {
    return made.data();
}

int moxylClipSize() {
    return static_cast<int>(made.size());
}

}  // extern "C"
