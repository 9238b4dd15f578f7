// Key scripts (and recordings): one entry a line, '#' starts a comment.
//   seed 12345        clock 43200.5     tick 3600         end 9000
//   master 1          (the code word's effect: 1 given, 0 not; a replay follows it)
//   program 2.1.0     rules 1           (what made it, and the rules it plays under)
//   file bikehigh.sco <base64>          file rqvtpz.ini <base64>
//   t12 enter         f100 space        f101-140 b
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_lines.h"
#include "harness/recorded_files.h"
#include "harness/recorder.h"

struct KeyScript {
    std::optional<uint64_t> seed;
    std::optional<double> clock;
    std::optional<int64_t> startTick;    // tick N: the retrace counter starts at N
    std::optional<int64_t> end;          // end N: a replay stops at retrace N at the latest
    std::optional<bool> master;          // master 0|1: the code word given; none: as the tail says
    std::optional<std::string> program;  // program 2.1.0: the version of the program that made it
    std::optional<int64_t> rules;        // rules 1: the rules version it was made under
    std::vector<RecordedFile> files;     // the data files as they were when it began
    std::vector<ScriptKey> keys;         // one a line, in file order; a range stays one
};

// How much play a script may ask for. Counted in retraces, 60 a second.
constexpr int64_t kRetracesADay = int64_t{24} * 3600 * 60;  // 5,184,000
// A key comes at most a day after the latest moment of its kind named on the lines before
// it (ticks after ticks, passes after passes), the first a day after the start: the
// `tick` line's retrace (0 without one) or pass 0. Longer, nothing happens but waiting.
constexpr int64_t kMostIdleRetraces = kRetracesADay;
// No tick, no pass and no `end` is more than a week past the start.
constexpr int64_t kMostScriptRetraces = 7 * kRetracesADay;  // 36,288,000
// A run cut from a longer one starts within its first year (`tick`, at most 1,892,160,000).
// With the week after it, every moment of a script fits 31 bits, and no count of ticks in
// the machine or the harness comes near overflowing.
constexpr int64_t kMostStartTick = 365 * kRetracesADay;
// Keys in all, each of a range counted: a run that enters more spends its time on keys.
constexpr int64_t kMaxScriptKeys = 1'000'000;
// A `program` version is at most this long, of letters, digits and . + - ~ alone; a
// `rules` version at most this large.
constexpr std::size_t kMaxProgramVersionLength = 32;
constexpr int64_t kMostRulesVersion = 1'000'000'000;

// Parses a script's text. On a malformed line returns nullopt and sets `error` to
// "<name>:<line>: <what is wrong>", the line's bytes shown escaped; a script that asks for
// more than the limits above is malformed.
std::optional<KeyScript> parseKeyScript(std::string_view text, const std::string& name,
                                        std::string& error);
// Reads and parses a script file; the error names the file and, for a bad line, the line.
// Should memory run out meanwhile, the program ends with one line and status 1.
std::optional<KeyScript> loadKeyScript(const std::string& path, std::string& error);

// The command-line tail a replay of `script` plays with: the code word when the script
// says `master 1`, none for `master 0`, else `given` (a script of older days).
std::string tailFor(const KeyScript& script, const std::string& given);

// The machine and the harness that replay `script` as it stands: its clock (0 without
// one), seed, first tick, keys (moved out of it) and end, and the code word's effect as
// its master line says.
struct ScriptReplay {
    MachineSetup machine;
    RecorderSetup harness;
};
ScriptReplay replayOf(KeyScript& script);
