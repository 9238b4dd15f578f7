// Key scripts (and recordings): one entry a line, '#' starts a comment.
//   seed 12345        clock 43200.5     tick 3600         end 9000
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
    std::optional<int64_t> startTick;  // tick N: the retrace counter starts at N
    std::optional<int64_t> end;        // end N: a replay stops at retrace N at the latest
    std::vector<RecordedFile> files;   // the data files as they were when it began
    std::vector<ScriptKey> keys;
};

// A range of passes "f1-100000" is expanded key by key; keep it to a sane size.
// A million keys (over four hours of passes at 60 a second) take some 50 MB in
// the script and as much again in the machine; ten million, from a line of a
// dozen bytes, took over a gigabyte.
constexpr int64_t kMaxScriptKeys = 1'000'000;

// Parses a script's text. On a malformed line returns nullopt and sets `error` to
// "<name>:<line>: <what is wrong>"; a script of more than `maxKeys` keys is malformed.
std::optional<KeyScript> parseKeyScript(std::string_view text, const std::string& name,
                                        std::string& error, int64_t maxKeys = kMaxScriptKeys);
// Reads and parses a script file; the error names the file and, for a bad line, the line.
std::optional<KeyScript> loadKeyScript(const std::string& path, std::string& error);
