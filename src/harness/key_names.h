// The lines of key scripts and recordings; the keys' names are machine/key_table.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/key_table.h"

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
