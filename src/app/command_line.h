// The command line of moxyl: options for the window, the headless harness and
// the data files, and the words that form the command-line tail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/clip.h"
#include "harness/recorder.h"

struct CommandLine {
    bool headless = false;
    bool fullscreen = false;
    bool contrast = false;  // the readable-contrast view (kit/contrast.h)
    int scale = 0;  // 0: the largest whole multiple that fits the desktop
    bool init = false;
    bool userData = false;  // run in the user data folder (game/user_data.h)
    std::string script, record, trace;
    std::vector<ShotRequest> shots;
    std::string watch;               // --watch FILE, or last, best-arcade-score, ...
    std::vector<ClipRequest> clips;  // --clip
    std::string clipBest;            // --clip-best best-sim-trick, ...
    std::string verify;              // --verify FILE: play it as a proof, print the verdict
    std::string clipRun;             // --clip-run FILE: its closing clip, to standard output
    std::string submit;              // --submit FILE|NAME: send it to a board
    std::string board, name;         // --board URL, --name NAME: where, and as whom
    std::optional<uint64_t> seed;
    std::optional<double> clock;
    std::optional<int64_t> maxTicks;
    std::optional<int64_t> daily;  // --daily: the ride of that day (harness/ride_of_the_day.h)
    std::string tail;  // the words that are not options, joined with single blanks
};

struct ParsedCommandLine {
    std::optional<CommandLine> line;  // empty: exit at once with `status`
    int status = 0;
};

// Parses the arguments. --help and --version print and ask for status 0; a wrong
// command line prints one line naming the problem and the usage hint, status 2.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// The line naming an output file given twice (across --record, --trace, --shot and --clip:
// the same place, or the same file through another name), or nullopt.
std::optional<std::string> outputNamedTwice(const CommandLine& line);

// The day of --daily=TEXT; nullopt with the one line to print in `error` for a text that is
// not a day a ride may have. (--daily alone is today, UTC.)
std::optional<int64_t> dailyDay(std::string_view text, std::string& error);

// Reads "tN:FILE.png" or "fN:FILE.png"; nullopt when it is not of that form.
std::optional<ShotRequest> parseShot(const std::string& text);
