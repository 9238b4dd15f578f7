// Names of keys in key scripts and recordings: "space", "enter", "up", "f1",
// "q", "chr:N", "ext:N".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The key text for a script name, or nullopt when the name is unknown.
std::optional<std::string> keyFromName(std::string_view name);
// The script name of a key text; keyFromName(keyName(k)) == k for every key.
std::string keyName(const std::string& key);
// A time of day written so that reading it back gives the same double.
std::string formatClock(double seconds);

// The lines of a recording, as a key script reads them back: the first seed, the
// start time of day, and a key with the tick (or the pass, for `atPass`) it entered at.
std::string seedLine(uint64_t seed);
std::string clockLine(double seconds);
std::string keyLine(bool atPass, int64_t at, const std::string& key);
// The retrace counter's first value, and the retrace a replay stops at, at the latest.
std::string tickLine(int64_t tick);
std::string endLine(int64_t tick);
